// The custom tag sets' editing window, driven offscreen by object names: showing the sets,
// adding, renaming, removing, choosing the default, saving (the file read back), the question
// on closing, a failed save, and the tags page reading the sets again after Save.

#include "controller_fixture.h"
#include "screenshots.h"

#include "controller/controller_dialogs.h"
#include "controller/ui/advanced_settings.h"
#include "controller/ui/custom_tags_window.h"
#include "markup/custom_tags.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

using namespace vb::controller;
using namespace vb::markup;

namespace
{

// Builds a set that fills only the name and the default field and leaves every other field empty.
// The default field holds the yes word or the no word, and ReadBack's default index is found from
// that word.
TCustomTagArray NamedSet(const char *name, bool isDefault = false)
{
    TCustomTagArray set {};
    set[tct_name] = QLatin1String(name);
    set[tct_default] = isDefault ? CustomTagYesWord() : CustomTagNoWord();
    return set;
}

class CustomTagsWindow : public ::testing::Test
{
protected:
    // Members are constructed in declaration order, so world exists before folder reads its root.
    // The sets list, the user folder and WriteSets/ReadBack therefore all point at the same docs
    // folder and file.
    CustomTagsWindow()
        : folder(world.root() + QStringLiteral("/docs"))
        , sets(folder)
    {
        // Copied before any hook is replaced, so the destructor can put the real dialogs back.
        saved = ControllerDialogs();
        vb::vbbuf::SetUserReadWriteFolder(folder);
        // Each prompt is recorded and answered from the front of names. Once names is used up the
        // answer is an empty optional. An empty QString in names is what the Add tests use to
        // cancel.
        ControllerDialogs().input = [this](const QString &prompt, const QString &, int help) {
            prompts << prompt;
            EXPECT_EQ(help, TFormCustomTags::kHelpContext);
            std::optional<QString> answer;
            if (!names.empty()) {
                answer = names.front();
                names.pop_front();
            }
            return answer;
        };
        // Every yes/no question is recorded and gets the current value of yes. Tests set yes to
        // false before a step to decline it.
        ControllerDialogs().askYesNo = [this](const QString &, const QString &text, int) {
            questions << text;
            return yes;
        };
        ControllerDialogs().information = [this](const QString &text) { notices << text; };
        ControllerDialogs().warn
            = [this](const QString &, const QString &text) { warnings << text; };
    }
    ~CustomTagsWindow() override { ControllerDialogs() = saved; }

    // Writes a fresh list to the shared file, replacing what it held. The ASSERT leaves only this
    // helper, but a failed save still fails the test.
    void WriteSets(std::initializer_list<TCustomTagArray> content)
    {
        TCustomTagList file(folder);
        for (const TCustomTagArray &set : content)
            file.Add(set);
        ASSERT_TRUE(file.SavedToText());
    }
    // The sets as the file holds them now.
    TCustomTagList ReadBack(int *defaultIndex = nullptr)
    {
        // A new list on the same folder, so what was saved is read from disk rather than taken
        // from the window's copy.
        TCustomTagList file(folder);
        // defaultIndex receives whatever this call returns. Callers pass a sentinel such as -2 so
        // that "not written" can be told apart from a real index.
        const int found = file.DefaultOfNLoadedCustomTagSets();
        if (defaultIndex)
            *defaultIndex = found;
        return file;
    }
    template <typename T = QWidget> T *Control(QWidget &w, const char *name)
    {
        // A missing control is reported with its object name.
        T *c = w.findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QStringList Names(QWidget &w)
    {
        QStringList out;
        auto *list = Control<QListWidget>(w, "ListBoxSets");
        // Row order is kept, so comparisons check the order of the sets as well as their names.
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    vb::test::PrivateWorld world;
    QString folder;
    TCustomTagList sets;
    TControllerDialogs saved;
    // Queued answers for the name prompt, taken front first.
    std::deque<QString> names;
    QStringList prompts, questions, notices, warnings;
    // The answer for every yes/no question until a test changes it.
    bool yes = true;
};

} // namespace

TEST_F(CustomTagsWindow, ShowsTheDefaultSetOrTheLastOnceTheFileExists)
{
    // The window is built before any file exists, so the edit controls start disabled.
    TFormCustomTags window(sets);
    EXPECT_EQ(Control<QAbstractButton>(window, "ButtonAdd")->text(), QLatin1String("Add"));
    window.show();
    EXPECT_FALSE(Control(window, "EditName")->isEnabled()); // no file: nothing to edit
    EXPECT_FALSE(Control(window, "CheckDefault")->isEnabled());
    EXPECT_FALSE(Control(window, "EditSectionEnd")->isEnabled());

    TCustomTagArray news = NamedSet("News", true);
    news[tct_tag_file] = QStringLiteral("news.tag");
    news[tct_sentence_begin] = QStringLiteral("<s>");
    WriteSets({ NamedSet("Plain"), news, NamedSet("Poetry") });
    // Load reads the file again. The default set, News at row 1 of 3, is selected and its fields
    // fill the edits.
    Control<QAbstractButton>(window, "ButtonLoad")->click();
    EXPECT_EQ(Names(window), QStringList({ "Plain", "News", "Poetry" }));
    EXPECT_TRUE(Control(window, "EditName")->isEnabled());
    EXPECT_EQ(Control<QListWidget>(window, "ListBoxSets")->currentRow(), 1);
    EXPECT_EQ(Control<QLineEdit>(window, "EditName")->text(), QLatin1String("News"));
    EXPECT_TRUE(Control<QCheckBox>(window, "CheckDefault")->isChecked());
    EXPECT_EQ(Control<QLineEdit>(window, "EditTagFile")->text(), QLatin1String("news.tag"));
    EXPECT_EQ(Control<QLineEdit>(window, "EditSentenceBegin")->text(), QLatin1String("<s>"));

    // Selecting shows a set; what was typed for the one shown before stays out of the list.
    Control<QLineEdit>(window, "EditSentenceBegin")->setText(QStringLiteral("<changed>"));
    // Moving to row 0 shows Plain. The "<changed>" typed for News is not written into sets.Set(1),
    // which still holds "<s>".
    Control<QListWidget>(window, "ListBoxSets")->setCurrentRow(0);
    EXPECT_FALSE(Control<QCheckBox>(window, "CheckDefault")->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(window, "EditSentenceBegin")->text().isEmpty());
    EXPECT_EQ(sets.Set(1)[tct_sentence_begin], QLatin1String("<s>"));

    // Without a default the last set is shown.
    WriteSets({ NamedSet("Plain"), NamedSet("Poetry") });
    // With no default in the file, the last set is shown: Poetry, row 1 of 2.
    Control<QAbstractButton>(window, "ButtonLoad")->click();
    EXPECT_EQ(Control<QLineEdit>(window, "EditName")->text(), QLatin1String("Poetry"));
    // Loading alone does not mark the window modified.
    EXPECT_FALSE(window.Modified());
}

TEST_F(CustomTagsWindow, AddedSetBecomesTheOnlyDefaultAndSavesTrimmed)
{
    WriteSets({ NamedSet("Plain", true) });
    TFormCustomTags window(sets);
    window.show();
    // The first Add gets an empty name and adds nothing. The second gets "  Beta ", which is
    // trimmed to Beta.
    names = { QString(), QStringLiteral("  Beta ") };
    Control<QAbstractButton>(window, "ButtonAdd")->click(); // cancelled: nothing added
    EXPECT_EQ(Names(window).size(), 1);
    EXPECT_FALSE(window.Modified());
    Control<QAbstractButton>(window, "ButtonAdd")->click();
    ASSERT_EQ(prompts.size(), 2);
    // The prompt numbers the new set as one more than the count, here 1 + 1 = 2, with a carriage
    // return before the question.
    EXPECT_EQ(prompts[1], QStringLiteral("Set 2\rName of the tag set?"));
    EXPECT_TRUE(window.Modified());
    EXPECT_EQ(Names(window), QStringList({ "Plain", "Beta" }));
    EXPECT_EQ(window.SelectedIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(window, "EditName")->text(), QLatin1String("Beta"));
    EXPECT_FALSE(Control<QCheckBox>(window, "CheckDefault")->isChecked());

    // The list row takes the trimmed name, Gamma, as soon as it is typed.
    Control<QLineEdit>(window, "EditName")->setText(QStringLiteral(" Gamma  "));
    EXPECT_EQ(Names(window)[1], QLatin1String("Gamma")); // the list follows the name
    Control<QLineEdit>(window, "EditTagFile")->setText(QStringLiteral("/elsewhere/gamma.tag"));
    Control<QLineEdit>(window, "EditIgnoreString")->setText(QStringLiteral(" <*> "));
    Control<QLineEdit>(window, "EditSectionEnd")->setText(QStringLiteral("</div>"));
    // Ticking default on Gamma clears it on Plain. The file later holds the no word for set 0 and
    // index 1 as the default.
    Control<QCheckBox>(window, "CheckDefault")->click();
    // A successful Save closes the window as accepted, clears Modified and shows one notice naming
    // the file.
    Control<QAbstractButton>(window, "ButtonSave")->click();

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.Modified());
    EXPECT_TRUE(questions.isEmpty()); // saved: closing asks nothing
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(sets.FileName()));
    int defaultIndex = -2;
    const TCustomTagList back = ReadBack(&defaultIndex);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(defaultIndex, 1);
    EXPECT_EQ(back.Set(0)[tct_default], CustomTagNoWord());
    const TCustomTagArray gamma = back.Set(1);
    EXPECT_EQ(gamma[tct_name], QLatin1String("Gamma"));
    EXPECT_EQ(gamma[tct_default], CustomTagYesWord());
    // Only the file name is kept from the typed path "/elsewhere/gamma.tag".
    EXPECT_EQ(gamma[tct_tag_file], QLatin1String("gamma.tag")); // the file's name only
    EXPECT_EQ(gamma[tct_ignore_string], QLatin1String("<*>"));
    EXPECT_EQ(gamma[tct_section_end], QLatin1String("</div>"));
    EXPECT_TRUE(gamma[tct_header_string].isEmpty());
}

TEST_F(CustomTagsWindow, RemovingAsksAndClosingOffersToSave)
{
    WriteSets({ NamedSet("One"), NamedSet("Two"), NamedSet("Three") });
    TFormCustomTags window(sets);
    window.show();
    Control<QListWidget>(window, "ListBoxSets")->setCurrentRow(1);
    // The first removal is declined, so all 3 sets stay. The question names the set, Two.
    yes = false;
    Control<QAbstractButton>(window, "ButtonRemove")->click();
    EXPECT_EQ(Names(window).size(), 3);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QLatin1String("Two")));
    yes = true;
    // Accepted this time: Two goes and Three, the row now at the removed position, is shown.
    Control<QAbstractButton>(window, "ButtonRemove")->click();
    EXPECT_EQ(Names(window), QStringList({ "One", "Three" }));
    EXPECT_EQ(Control<QLineEdit>(window, "EditName")->text(), QLatin1String("Three"));
    // The Delete key in the list removes too; then the last set is shown.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Delete in the list removes the selected set, Three. One is left and shown.
    QApplication::sendEvent(Control(window, "ListBoxSets"), &del);
    EXPECT_EQ(Names(window), QStringList({ "One" }));
    EXPECT_EQ(Control<QLineEdit>(window, "EditName")->text(), QLatin1String("One"));

    questions.clear();
    // Close with unsaved removals asks a question naming the file. With yes true the file is
    // written, so ReadBack finds 1 set, yet the result is Rejected.
    Control<QAbstractButton>(window, "ButtonClose")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(sets.FileName()));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(ReadBack().Count(), 1);

    // Declining on closing leaves the file as it was.
    TFormCustomTags again(sets);
    again.show();
    names = { QStringLiteral("Four") };
    Control<QAbstractButton>(again, "ButtonAdd")->click();
    yes = false;
    // Declining the closing question after adding Four leaves the file at 1 set.
    again.reject();
    EXPECT_EQ(ReadBack().Count(), 1);
}

TEST_F(CustomTagsWindow, AFailedSaveIsReportedAndStaysModified)
{
    // The folder does not exist, so writing the file fails.
    sets.setUserFolder(world.root() + QStringLiteral("/missing/folder"));
    TFormCustomTags window(sets);
    window.show();
    names = { QStringLiteral("Lost") };
    Control<QAbstractButton>(window, "ButtonAdd")->click();
    yes = false;
    // The failed save gives one warning naming the file and no notice, and the window stays
    // modified. The one yes/no question asked afterwards is answered no.
    Control<QAbstractButton>(window, "ButtonSave")->click();
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(sets.FileName()));
    EXPECT_TRUE(window.Modified());
    EXPECT_EQ(questions.size(), 1); // closing still offers to save
}

// The page's Edit button opens the window; after Save the page reads the sets again and
// applies the default one.
TEST_F(CustomTagsWindow, TagsPageRefillsItsBoxAfterSave)
{
    WriteSets({ NamedSet("Plain") });
    QList<std::uint16_t> posted;
    TAdvancedSettingsHooks hooks;
    hooks.postToController = [&posted](std::uint16_t command) { posted << command; };
    // The page fills ComboCustomSettings from the file when it is built, here with 1 set, and
    // posts nothing to the controller.
    TFormVerbariumAdvancedSettings page(hooks);
    auto *box = Control<QComboBox>(page, "ComboCustomSettings");
    ASSERT_EQ(box->count(), 1);
    EXPECT_TRUE(posted.isEmpty());

    names = { QStringLiteral("Chosen") };
    bool edited = false;
    // The Edit click does not return while the window is open (edited is already true after it).
    // The edits are therefore queued as a zero-delay timer that finds the visible TFormCustomTags
    // among the top-level widgets and runs inside that wait.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *window = dynamic_cast<TFormCustomTags *>(w);
            if (!window || !window->isVisible())
                continue;
            // Takes "Chosen" from names. The new set is selected, so the default click marks it.
            window->AddSet();
            window->findChild<QCheckBox *>(QStringLiteral("CheckDefault"))->click();
            window->findChild<QAbstractButton *>(QStringLiteral("ButtonSave"))->click();
            edited = true;
        }
    });
    Control<QAbstractButton>(page, "ButtonEditCustomTags")->click();
    ASSERT_TRUE(edited);
    // After Save the page reads the file again: 2 sets, with the new default selected. It also
    // posts cmd_refresh_custom_tags.
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QLatin1String("Chosen"));
    EXPECT_TRUE(posted.contains(vb::runtime::cmd_refresh_custom_tags));
}

TEST(Screenshots, CustomTagsWindow)
{
    // Skipped unless a screenshot folder is set.
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    const QString folder = world.root() + QStringLiteral("/docs");
    TCustomTagList sets(folder);
    TCustomTagArray news = NamedSet("News", true);
    news[tct_tag_file] = QStringLiteral("news.tag");
    news[tct_ignore_string] = QStringLiteral("<*>");
    news[tct_header_string] = QStringLiteral("</header>");
    news[tct_paragraph_begin] = QStringLiteral("<p>");
    news[tct_paragraph_end] = QStringLiteral("</p>");
    sets.Add(NamedSet("Plain"));
    sets.Add(news);
    ASSERT_TRUE(sets.SavedToText());
    TFormCustomTags window(sets);
    window.show();
    // Lets pending events run so the window is laid out before it is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(window, QStringLiteral("custom_tags_window.png")));
}
