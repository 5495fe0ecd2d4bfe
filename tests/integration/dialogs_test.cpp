// The Controller's questions and reports reach the user through the input dialog and the
// message dialogue: a tag file with an unusual entry asks whether to include it, and the
// loading report shows its lines in the message dialogue.

#include "../controller/controller_fixture.h"
#include "wait_for.h"

#include "auxiliary/ui/general_input_dlg.h"
#include "auxiliary/ui/message_dialogue.h"
#include "controller/controller_dialogs.h"
#include "markup/tag_page_logic.h"
#include "runtime/texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vb::controller;

namespace
{

// Answers the modal dialogs the program opens: the first alternative (Yes) or the second,
// and OK on reports; records what each showed.
class DialogAnswerer
{
public:
    explicit DialogAnswerer(bool yes)
        : m_yes(yes)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(20);
    }
    QStringList questions;
    QStringList reportLines;
    QString reportMessage;
    int reports = 0;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *input = qobject_cast<vb::auxiliary::TGeneralInputDlg *>(modal)) {
            questions << input->findChild<QLabel *>(QStringLiteral("LabelPrompt"))->text();
            input
                ->findChild<QPushButton *>(m_yes ? QStringLiteral("AdvGlowButtonOption1")
                                                 : QStringLiteral("AdvGlowButtonOption2"))
                ->click();
        } else if (auto *report = qobject_cast<vb::auxiliary::TWMessageDialogue *>(modal)) {
            ++reports;
            reportMessage = report->findChild<QLabel *>(QStringLiteral("LabelMessage"))->text();
            auto *list = report->findChild<QListView *>(QStringLiteral("ListBoxEntries"));
            for (int i = 0; i < list->model()->rowCount(); ++i)
                reportLines << list->model()->index(i, 0).data().toString();
            report->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
        }
    }
    bool m_yes;
    QTimer m_timer;
};

class DialogsOfTheController : public ::testing::Test
{
protected:
    DialogsOfTheController()
    {
        saved = ControllerDialogs();
        ControllerDialogs() = TControllerDialogs::MessageBoxes(); // the program's own
        tagFile = world.root() + QStringLiteral("/tags.txt");
        QFile f(tagFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>\nsection\n<b>\n");
    }
    ~DialogsOfTheController() override { ControllerDialogs() = saved; }
    // Loads the tag file as the keep list through the program's dialogs; the tags kept.
    int LoadKeepList()
    {
        vb::markup::TTagsPageLogic page(DialogTagPageEnvironment());
        page.LoadButtonClick(vb::markup::TagListKind::Keep, tagFile);
        return page.List(vb::markup::TagListKind::Keep)->Count();
    }

    vb::test::PrivateWorld world;
    TControllerDialogs saved;
    QString tagFile;
};

} // namespace

TEST_F(DialogsOfTheController, ATagListQuestionIsAskedAndYesIncludesTheEntry)
{
    DialogAnswerer answerer(true);
    EXPECT_EQ(LoadKeepList(), 3);
    ASSERT_EQ(answerer.questions.size(), 1);
    EXPECT_EQ(answerer.questions[0],
        vb::runtime::Msgf(vb::runtime::Text::VBIncludeXQ, QStringLiteral("section")));
    EXPECT_EQ(answerer.reports, 1);
    EXPECT_TRUE(answerer.reportLines.join('\n').contains(QStringLiteral("<p>")));
}

TEST_F(DialogsOfTheController, NoLeavesTheEntryOut)
{
    DialogAnswerer answerer(false);
    EXPECT_EQ(LoadKeepList(), 2);
    EXPECT_EQ(answerer.questions.size(), 1);
    EXPECT_EQ(answerer.reports, 1);
}

TEST_F(DialogsOfTheController, TheInputDialogGivesTheTypedValue)
{
    QTimer::singleShot(0, [] {
        auto *input
            = qobject_cast<vb::auxiliary::TGeneralInputDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(input, nullptr);
        input->findChild<QComboBox *>(QStringLiteral("ElComboBox1"))->setEditText("12");
        input->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    });
    EXPECT_EQ(ControllerDialogs().input(QStringLiteral("How many?"), QStringLiteral("5"), 0),
        std::optional<QString>(QStringLiteral("12")));
}
