// The input dialog and the message dialogue, driven offscreen by their controls' names.
#include "auxiliary/ui/general_input_dlg.h"
#include "auxiliary/ui/message_dialogue.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace vb::auxiliary;

namespace
{

// Finds a descendant by object name and type. A missing one records a non-fatal failure that
// carries the name, and the null pointer is still returned.
template <class T> T *child(QWidget &w, const char *name)
{
    auto *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Runs `act` once the modal dialog is up.
void whenShown(QDialog &dialog, std::function<void()> act)
{
    // A zero-delay single shot is queued now and runs only once an event loop turns, which is
    // inside the modal loop that Execute or GetAlternative starts. So whenShown must be called
    // before the blocking call. Using the dialog as the context object drops the callback if the
    // dialog is gone first.
    QTimer::singleShot(0, &dialog, [&dialog, act = std::move(act)] {
        EXPECT_TRUE(dialog.isVisible());
        act();
    });
}

// Pixels of `rect` in `image` for which `is` holds.
int pixelsWhere(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &is)
{
    int n = 0;
    // QRect's right() and bottom() are inclusive (left + width - 1), hence the <= bounds. A 3x2
    // rect visits 6 pixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (is(image.pixelColor(x, y)))
                ++n;
    return n;
}

int pixelsOf(const QImage &image, const QRect &rect, QColor colour)
{
    return pixelsWhere(image, rect, [colour](QColor c) { return c == colour; });
}

// Text pixels (anti-aliased): dark grey for black text, blue-dominated for navy text.
bool darkGrey(QColor c)
{
    // All three channels lie within 16 of each other and red is under 110. Both (80, 85, 90) and
    // pure black pass, while (0, 0, 128) fails.
    return c.red() < 110 && std::abs(c.red() - c.blue()) < 16 && std::abs(c.red() - c.green()) < 16;
}
bool bluish(QColor c)
{
    // Blue must beat red by more than 60. Navy (0, 0, 128) passes, and so does an anti-aliased
    // edge such as (120, 120, 200); white and grey fail.
    return c.blue() - c.red() > 60 && c.red() < 200;
}

} // namespace

TEST(GeneralInputDlg, ExecuteReturnsTheTypedValueOnOkAndNothingOnCancel)
{
    TGeneralInputDlg dlg;
    int helpAsked = 0;
    // Records the context the help button passes on, so the test can see that Execute's third
    // argument reaches the help hook.
    dlg.openHelp = [&](int context) { helpAsked = context; };
    whenShown(dlg, [&] {
        auto *edit = child<QComboBox>(dlg, "ElComboBox1");
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->currentText(), "10");
        EXPECT_EQ(child<QLabel>(dlg, "LabelPrompt")->text(), "How many?");
        EXPECT_FALSE(child<QLabel>(dlg, "LabelTopic")->isVisible());
        EXPECT_FALSE(child<QPushButton>(dlg, "AdvGlowButtonOption1")->isVisible());
        EXPECT_FALSE(child<QPushButton>(dlg, "AdvGlowButtonOption2")->isVisible());
        child<QPushButton>(dlg, "ButtonHelp")->click();
        edit->setEditText("25");
        child<QPushButton>(dlg, "ButtonOK")->click();
    });
    // Execute blocks until the queued lambda clicks OK. The combo box was filled from the integer
    // 10 and the label from the prompt.
    EXPECT_TRUE(dlg.Execute("How many?", 10, 777));
    EXPECT_EQ(helpAsked, 777);
    EXPECT_EQ(dlg.Text(), "25");
    EXPECT_EQ(dlg.ValueAsInteger(), 25);

    // The second run is closed with reject from inside its own modal loop, so Execute must return
    // false.
    whenShown(dlg, [&] { dlg.reject(); });
    EXPECT_FALSE(dlg.Execute("Name?", QStringLiteral("x"), 0));
}

TEST(GeneralInputDlg, ValueAsIntegerIsMinusOneForAnythingButADecimalInteger)
{
    const struct {
        const char *text;
        int value;
    } cases[] = { { "", -1 }, { "abc", -1 }, { "12", 12 }, { " 7 ", 7 }, { "-3", -3 }, { "4x", -1 },
        { "0x10", -1 }, { "1.5", -1 }, { "99999999999", -1 } };
    TGeneralInputDlg dlg;
    for (const auto &c : cases) {
        // Setting the edit text directly is enough; ValueAsInteger is read without the dialog
        // being shown.
        child<QComboBox>(dlg, "ElComboBox1")->setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(dlg.ValueAsInteger(), c.value) << c.text;
    }
}

TEST(GeneralInputDlg, GetAlternativeTellsWhichButtonAndTheCloseBoxLeavesNone)
{
    TGeneralInputDlg dlg;
    // A topic and two alternatives switch the dialog to its two-button form, and the test expects
    // the edit box and OK to be hidden while it is up.
    dlg.SetTopic("Tag file");
    dlg.SetAlternatives("Keep", "Replace");
    whenShown(dlg, [&] {
        EXPECT_TRUE(child<QLabel>(dlg, "LabelTopic")->isVisible());
        EXPECT_FALSE(child<QComboBox>(dlg, "ElComboBox1")->isVisible());
        EXPECT_FALSE(child<QPushButton>(dlg, "ButtonOK")->isVisible());
        EXPECT_EQ(child<QPushButton>(dlg, "AdvGlowButtonOption2")->text(), "Replace");
        child<QPushButton>(dlg, "AdvGlowButtonOption2")->click();
    });
    EXPECT_TRUE(dlg.GetAlternative("Which one?", 0));
    // The second option button reports 2.
    EXPECT_EQ(dlg.BotaoPressed, 2);

    whenShown(dlg, [&] { dlg.close(); }); // the window's close box
    EXPECT_FALSE(dlg.GetAlternative("Which one?", 0));
    // Closing the window through its close box makes GetAlternative return false and resets
    // BotaoPressed to 0, not to the previous 2.
    EXPECT_EQ(dlg.BotaoPressed, 0);
}

TEST(WMessageDialogue, ShowsEachLineInItsOwnColours)
{
    TWMessageDialogue dialogue;
    // This line is added before SetParams; the row count of 0 below shows that SetParams empties
    // the list.
    dialogue.AddToListbox("left over", -1, -1);
    dialogue.SetParams(1850, true, false, "Tag list");
    EXPECT_EQ(dialogue.windowTitle(), "Tag list");
    auto *list = child<QListView>(dialogue, "ListBoxEntries");
    EXPECT_EQ(list->model()->rowCount(), 0); // emptied

    // In 0x00BBGGRR order, 0x0000FFFF gives R 255, G 255, B 0, which is QColor(255, 255, 0) below.
    // 0x00CBC0FF gives R 255, G 192, B 203, which is QColor(255, 192, 203) below. 0x00800000 gives
    // blue 128 only.
    const int yellow = 0x0000FFFF; // 0x00BBGGRR
    const int navy = 0x00800000;
    const int pink = 0x00CBC0FF;
    dialogue.AddToListbox("<p>\tplain", -1, -1);
    dialogue.AddToListbox("warning: 3 tags left out", 0, yellow);
    dialogue.AddToListbox("<audio>", -2, pink); // a media tag: icon, black on its background
    dialogue.AddToListbox("<b>", navy, -1);
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "warning: 3 tags left out");

    dialogue.resize(520, 360);
    dialogue.show();
    // The grab is in device pixels while visualRect is in logical ones, so rowRect scales by the
    // ratio. At a ratio of 2, a row 20 high at y 20 covers image rows 40 to 79.
    const QImage image = list->viewport()->grab().toImage();
    const auto rowRect = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return QRect(r.topLeft() * image.devicePixelRatio(), r.size() * image.devicePixelRatio());
    };
    EXPECT_EQ(rowRect(0).height(), GlobalImageHeight());
    EXPECT_EQ(pixelsOf(image, rowRect(0), QColor(255, 255, 0)), 0);
    // The plain line has no yellow background, some black or grey text pixels and nothing blue.
    // The navy line below has the reverse.
    EXPECT_GT(pixelsWhere(image, rowRect(0), darkGrey), 5);
    EXPECT_EQ(pixelsWhere(image, rowRect(0), bluish), 0);
    EXPECT_GT(pixelsOf(image, rowRect(1), QColor(255, 255, 0)), 20);
    EXPECT_GT(pixelsOf(image, rowRect(2), QColor(255, 192, 203)), 20);
    EXPECT_GT(pixelsWhere(image, rowRect(3), bluish), 5);
    EXPECT_EQ(pixelsWhere(image, rowRect(3), darkGrey), 0);
    // The media line's text starts after its icon, further right than the others.
    const auto firstNonWhiteColumn = [&](const QRect &r) {
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (image.pixelColor(x, y) == QColor(255, 192, 203))
                    return x;
        return -1;
    };
    const int sp = QFontMetrics(list->font()).horizontalAdvance(' ');
    // The pink must start at least one space width plus GlobalImageHeight to the right. With a
    // space of 4 and a height of 16, that is column 20 or later.
    EXPECT_GE(firstNonWhiteColumn(rowRect(2)), sp + GlobalImageHeight());
}

TEST(WMessageDialogue, LinesTakeTheTypefaceAskedFor)
{
    TWMessageDialogue dialogue;
    auto *list = child<QListView>(dialogue, "ListBoxEntries");
    dialogue.SetLinesFont("DejaVu Serif");
    EXPECT_EQ(list->font().family(), "DejaVu Serif");
    // An empty family name sets the list back to the dialogue's own font.
    dialogue.SetLinesFont(QString()); // the dialogue's own again
    EXPECT_EQ(list->font().family(), dialogue.font().family());
}

TEST(WMessageDialogue, WithoutTheListOnlyTheMessageShows)
{
    TWMessageDialogue dialogue;
    // With the second argument false, the test expects the list hidden while the message label and
    // OK stay visible.
    dialogue.SetParams(0, false, false, "Verbarium Tools");
    dialogue.SetMessage("Nothing to report");
    dialogue.show();
    EXPECT_FALSE(child<QListView>(dialogue, "ListBoxEntries")->isVisible());
    EXPECT_EQ(child<QLabel>(dialogue, "LabelMessage")->text(), "Nothing to report");
    EXPECT_TRUE(child<QPushButton>(dialogue, "ButtonOK")->isVisible());
}
