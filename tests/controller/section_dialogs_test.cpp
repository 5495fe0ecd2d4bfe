// The section-selection and media-tag dialogs, driven offscreen by object names: what each
// shows and stores in the settings buffer, the select-within warning and question, the media
// notice, the dialogs' own settings files, and the tags page's buttons with their marks.

#include "controller_fixture.h"
#include "screenshots.h"
#include "wait_for.h"

#include "controller/ui/advanced_settings.h"
#include "controller/ui/custom_tags_window.h"
#include "controller/ui/select_between_dlg.h"
#include "controller/ui/select_media_tags.h"
#include "controller/ui/select_within_dlg.h"
#include "markup/section_selection.h"
#include "platform/window_messages.h"
#include "runtime/messages.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace vb::controller;
using namespace vb::markup;
using namespace vb::vbbuf;

namespace
{

// Fixture for the section dialogs. Each test gets a private world whose docs folder becomes the
// user read-write folder, so the dialogs' settings files land there. The hooks record the
// questions, warnings and shell commands instead of showing anything.
class SectionDialogs : public ::testing::Test
{
protected:
    SectionDialogs()
    {
        SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
        // Each question is recorded and checked for the select-within help context. The answer is
        // the `yes` member, so a test sets `yes` before pressing OK to confirm or decline.
        hooks.askYesNo = [this](const QString &text, int help) {
            questions << text;
            EXPECT_EQ(help, kSelectWithinHelpContext);
            return yes;
        };
        // Warnings are only collected; the help number passed with them is ignored.
        hooks.warn = [this](const QString &text, int) { warnings << text; };
        // Commands meant for the shell are appended in the order they are sent, so a test can
        // compare the whole list at once.
        hooks.notifyShell = [this](std::uint16_t command) { notified << command; };
    }
    // Finds a child by type and object name. A missing one fails the current test with its name
    // printed, yet the null pointer is still returned to the caller.
    template <typename T = QWidget> T *Control(QWidget &w, const QString &name)
    {
        T *c = w.findChild<T *>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // The button is found by object name and clicked as a user would. The checks that follow read
    // the dialog's visibility and the buffer straight after the click returns.
    void Click(QWidget &w, const char *button)
    {
        Control<QAbstractButton>(w, QLatin1String(button))->click();
    }

    vb::test::PrivateWorld world;
    TSectionDialogHooks hooks;
    QStringList questions, warnings;
    QList<std::uint16_t> notified;
    // The answer the yes/no hook gives: true unless a test changes it.
    bool yes = true;
};

// Gives a stored record's text, for comparing with what a box shows or was given.
QString Slot(TSelectTextFile_RecW rec)
{
    return TSelectTextFile_RecWToString(rec);
}

} // namespace

TEST_F(SectionDialogs, SelectBetweenShowsTheStoredStringsAndStoresTheBoxes)
{
    // Slots 20 and 21 are filled before the dialog exists, so showing it must read them from the
    // buffer.
    SetTextSelectAtAllString(20, StringToTSelectTextFile_RecW(QStringLiteral("draft"), 4));
    SetTextSelectAtAllString(21, StringToTSelectTextFile_RecW(QStringLiteral("memo"), 4));
    TSelectBetweenDlg dialog(hooks);
    dialog.show();
    EXPECT_EQ(dialog.Box(13)->text(), QLatin1String("draft")); // the first boxes of set 4
    EXPECT_EQ(dialog.Box(14)->text(), QLatin1String("memo"));
    // Each box takes at most 49 characters. An empty box shows the hint SelectBetweenHint gives
    // for its number.
    EXPECT_EQ(dialog.Box(1)->maxLength(), 49);
    EXPECT_EQ(dialog.Box(7)->placeholderText(), SelectBetweenHint(7));

    // Trace: box 5 gets "<poem>", then OK. Slot 5 gets that text with kind 2, and at-all selecting
    // turns on. Box 13's "draft", shown from slot 20, is read back from slot 13.
    dialog.Box(5)->setText(QStringLiteral("<poem>"));
    Click(dialog, "ButtonOK");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(GetTextSelectingAtAll());
    EXPECT_EQ(Slot(GetTextSelectAtAllString(5)), QLatin1String("<poem>"));
    EXPECT_EQ(GetTextSelectAtAllString(5).kind, 2);
    EXPECT_EQ(Slot(GetTextSelectAtAllString(13)), QLatin1String("draft"));
    EXPECT_EQ(GetTextSelectAtAllString(1).kind, 1); // an empty box stores an empty record

    // Typing and cancelling changes nothing, and the typed text is gone on the next show.
    dialog.show();
    // Typed text followed by Cancel leaves slot 1 empty, and the next show fills the boxes again
    // from the buffer.
    dialog.Box(1)->setText(QStringLiteral("typed"));
    Click(dialog, "ButtonCancel");
    EXPECT_TRUE(Slot(GetTextSelectAtAllString(1)).isEmpty());
    dialog.show();
    EXPECT_TRUE(dialog.Box(1)->text().isEmpty());
    // With every box cleared, OK turns at-all selecting off.
    for (int n = 1; n <= kSelectBetweenBoxes; ++n)
        dialog.Box(n)->clear();
    Click(dialog, "ButtonOK");
    EXPECT_FALSE(GetTextSelectingAtAll());
}

TEST_F(SectionDialogs, SelectWithinStoresMarkersAndWarnsAboutUnpairedOnes)
{
    // Each case gives the boxes to fill, the cut spin's value and the answer to the cut question.
    // Then come the expected results: whether the dialog closes, the within flag left stored, and
    // the cut left stored.
    const struct {
        const char *name;
        std::vector<std::pair<int, const char *>> boxes;
        int cut;
        bool confirm;
        bool closes, flag;
        int storedCut;
    } cases[] = {
        { "only an end box", { { 2, "</body>" } }, 0, true, false, false, 0 },
        { "two starts", { { 1, "<a>" }, { 15, "<b>" } }, 0, true, true, true, 0 },
        { "a pair to cut", { { 15, "<note>" }, { 16, "</note>" } }, 0, true, true, true, 0 },
        { "cut confirmed", {}, 5, true, true, true, 5 },
        { "cut declined", {}, 5, false, true, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cut, the within flag and every within slot are reset, so that one case's stores
        // cannot leak into the next.
        SetCutStartOfTextLine(0);
        SetTextSelectingWithin(false);
        for (int slot = 1; slot <= kSelectSlots; ++slot)
            SetTextSelectWithinContext(slot, TSelectTextFile_RecW {});
        questions.clear();
        warnings.clear();
        yes = c.confirm;
        TSelectWithinDlg dialog(hooks);
        dialog.show();
        for (const auto &[number, text] : c.boxes)
            dialog.Box(number)->setText(QLatin1String(text));
        Control<QSpinBox>(dialog, QStringLiteral("SpinCutStartOfLine"))->setValue(c.cut);
        Click(dialog, "ButtonOK");
        // Trace: "only an end box" puts "</body>" in box 2 alone. The dialog stays open with one
        // warning and the flag off. "cut declined" closes the dialog, yet leaves the flag off and
        // the cut at 0 because the answer was No.
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_EQ(warnings.size(), c.closes ? 0 : 1);
        EXPECT_EQ(GetTextSelectingWithin(), c.flag);
        EXPECT_EQ(GetCutStartOfTextLine(), c.storedCut);
        EXPECT_EQ(questions.size(), c.cut ? 1 : 0);
        if (c.cut) {
            // The question quotes the spin's value, here 5 characters.
            EXPECT_TRUE(questions[0].contains(QLatin1String("cut 5 characters")));
        }
        for (const auto &[number, text] : c.boxes) { // stored even when not accepted
            EXPECT_EQ(Slot(GetTextSelectWithinContext(number)), QLatin1String(text));
            // Each slot's kind comes from its box number through SelectWithinTypeFromNumber, not
            // from anything the user types.
            EXPECT_EQ(GetTextSelectWithinContext(number).kind, SelectWithinTypeFromNumber(number));
        }
    }
}

TEST_F(SectionDialogs, SelectWithinShowsWhatIsStoredInNamedBoxes)
{
    // Slots 3 and 4 are stored before the dialog exists, so showing it must copy them into boxes 3
    // and 4 along with the stored cut of 7.
    SetTextSelectWithinContext(3, StringToTSelectTextFile_RecW(QStringLiteral("<text>"), 1));
    SetTextSelectWithinContext(4, StringToTSelectTextFile_RecW(QStringLiteral("</text>"), 2));
    SetCutStartOfTextLine(7);
    TSelectWithinDlg dialog(hooks);
    // Boxes 1 and 14 carry "Combo_Keep_" names and boxes 15 and 28 carry "Combo_Cut_" names. A box
    // is the same widget whether reached by number or by name.
    EXPECT_EQ(Control<QLineEdit>(dialog, QStringLiteral("Combo_Keep_1")), dialog.Box(1));
    EXPECT_EQ(Control<QLineEdit>(dialog, QStringLiteral("Combo_Keep_14")), dialog.Box(14));
    EXPECT_EQ(Control<QLineEdit>(dialog, QStringLiteral("Combo_Cut_15")), dialog.Box(15));
    EXPECT_EQ(Control<QLineEdit>(dialog, QStringLiteral("Combo_Cut_28")), dialog.Box(28));
    dialog.show();
    EXPECT_EQ(dialog.Box(3)->text(), QLatin1String("<text>"));
    EXPECT_EQ(dialog.Box(4)->text(), QLatin1String("</text>"));
    EXPECT_EQ(Control<QSpinBox>(dialog, QStringLiteral("SpinCutStartOfLine"))->value(), 7);
    // OK without changes keeps the markers (the cut is asked about again).
    Click(dialog, "ButtonOK");
    EXPECT_EQ(Slot(GetTextSelectWithinContext(3)), QLatin1String("<text>"));
    EXPECT_TRUE(GetTextSelectingWithin());
    // Texts lacking a section to keep are skipped: the keep start joins the strings to find.
    dialog.show();
    Control<QAbstractButton>(dialog, QStringLiteral("CheckIgnoreTextsWithoutChoices"))->click();
    Click(dialog, "ButtonOK");
    // With the check box on, box 3's "<text>" also lands in at-all slot 1, and at-all selecting
    // turns on beside within selecting.
    EXPECT_EQ(Slot(GetTextSelectAtAllString(1)), QLatin1String("<text>"));
    EXPECT_TRUE(GetTextSelectingAtAll());
}

TEST_F(SectionDialogs, SelectionDialogsKeepTheirPlaceInTheirOwnFiles)
{
    // Each dialog keeps its placement in its own file in the user read-write folder.
    const QString docs = GetUserReadWriteFolder();
    const QRect place(40, 50, 610, 470);
    {
        // The within dialog is destroyed at the end of this block after Cancel. By then its file
        // exists, while the between dialog, not yet made, has none.
        TSelectWithinDlg dialog(hooks);
        dialog.show();
        dialog.setGeometry(place);
        Click(dialog, "ButtonCancel");
    }
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/select_within.ini")));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/select_between.ini")));
    // A new within dialog opens at the size the first one was given. Only the size is checked, not
    // the position.
    TSelectWithinDlg again(hooks);
    again.show();
    EXPECT_EQ(again.size(), place.size());
    TSelectBetweenDlg between(hooks);
    between.show();
    // reject() called directly, with no Cancel click, also writes the between dialog's file.
    between.reject();
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral("/select_between.ini")));
}

TEST_F(SectionDialogs, MediaTagsStoresTheMarkersAndTellsTheShell)
{
    // The record starts zeroed, so unset extensions and fields read as empty. Location method 1
    // must show as the filename-matches-text radio.
    TMediaMarkersRec stored {};
    stored.location_method = 1;
    CopyToFixed(stored.extensions[0], QStringLiteral(".wav"));
    CopyToFixed(stored.media_folder, QStringLiteral("/media"));
    stored.default_duration = 12;
    stored.grow_shrink = 1.5f;
    SetMediaMarkers(stored);
    TFormSelectMediaTags dialog(hooks);
    dialog.show();
    EXPECT_EQ(dialog.ExtensionBox(1)->text(), QLatin1String(".wav"));
    EXPECT_TRUE(
        Control<QRadioButton>(dialog, QStringLiteral("RadioFilenameMatchesText"))->isChecked());
    EXPECT_EQ(Control<QLineEdit>(dialog, QStringLiteral("EditMediaFolder"))->text(),
        QLatin1String("/media"));
    EXPECT_EQ(Control<QSpinBox>(dialog, QStringLiteral("SpinDefaultDuration"))->value(), 12);
    EXPECT_DOUBLE_EQ(
        Control<QDoubleSpinBox>(dialog, QStringLiteral("SpinGrowShrink"))->value(), 1.5);
    // Showing the dialog alone sends nothing to the shell.
    EXPECT_TRUE(notified.isEmpty());

    // Trace: "*.MP3 " is stored as ".mp3", with the star and trailing space dropped and the
    // letters lowered. The box keeps ".MP3", extension 1 stays ".wav" and unused extensions stay
    // empty.
    dialog.ExtensionBox(2)->setText(QStringLiteral("*.MP3 "));
    Control<QRadioButton>(dialog, QStringLiteral("RadioLookupTable"))->click();
    Control<QLineEdit>(dialog, QStringLiteral("EditLookupTable"))
        ->setText(QStringLiteral("/media/table.txt"));
    Control<QLineEdit>(dialog, QStringLiteral("EditFilenameStart"))
        ->setText(QStringLiteral("<audio="));
    Click(dialog, "ButtonOK");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.ExtensionBox(2)->text(), QLatin1String(".MP3")); // as typed, no "*"
    const TMediaMarkersRec rec = GetMediaMarkers();
    EXPECT_EQ(FromFixed(rec.extensions[1]), QLatin1String(".mp3"));
    EXPECT_EQ(FromFixed(rec.extensions[0]), QLatin1String(".wav"));
    EXPECT_TRUE(FromFixed(rec.extensions[5]).isEmpty());
    // The lookup-table radio stores location method 2, where the filename-matches-text radio gave
    // 1.
    EXPECT_EQ(rec.location_method, 2);
    EXPECT_EQ(FromFixed(rec.lookup_table_file), QLatin1String("/media/table.txt"));
    EXPECT_EQ(FromFixed(rec.filename_start), QLatin1String("<audio="));
    // Fields the user left alone keep the values stored before the dialog opened.
    EXPECT_EQ(rec.default_duration, 12);
    EXPECT_FLOAT_EQ(rec.grow_shrink, 1.5f);
    // OK sends the shell exactly one command.
    EXPECT_EQ(notified, QList<std::uint16_t>({ vb::runtime::cmd_relay_95 }));

    // Cancel stores nothing and tells nobody.
    dialog.show();
    dialog.ExtensionBox(3)->setText(QStringLiteral(".ogg"));
    Click(dialog, "ButtonCancel");
    // Extension 3 was typed as ".ogg", but after Cancel it is still empty in the buffer.
    EXPECT_TRUE(FromFixed(GetMediaMarkers().extensions[2]).isEmpty());
    EXPECT_EQ(notified.size(), 1);
}

TEST_F(SectionDialogs, MediaNoticeReachesTheShellWindowAsARelay)
{
    // A real message window stands as the shell, and Default hooks replace the recording ones, so
    // the notice travels as a platform message.
    vb::platform::MessageWindow shell;
    ASSERT_TRUE(shell.isValid());
    QSignalSpy received(&shell, &vb::platform::MessageWindow::messageReceived);
    SetShellWnd(shell.id());
    TFormSelectMediaTags dialog(TSectionDialogHooks::Default({}));
    dialog.show();
    Click(dialog, "ButtonOK");
    // Delivery does not happen within the click, so the test waits up to 5000 ms for the message
    // and then requires exactly one.
    VB_EXPECT_EQ_EVENTUALLY(received.count(), 1, 5000);
    ASSERT_EQ(received.count(), 1);
    // The message is msg_relay, and the command rides in the low 16 bits of its first parameter.
    EXPECT_EQ(received[0].at(0).toUInt(), vb::runtime::msg_relay);
    EXPECT_EQ(received[0].at(1).toUInt() & 0xffffu, vb::runtime::cmd_relay_95);
}

// The tags page opens each dialog (made once) from its button; the two selection buttons
// show "✓" while their selection is in force.
TEST_F(SectionDialogs, TagsPageButtonsOpenTheDialogsAndShowTheMarks)
{
    // Within selecting is switched on before the page is made, so its button shows the mark from
    // the start while the between button does not.
    SetTextSelectingWithin(true);
    TFormVerbariumAdvancedSettings page(TAdvancedSettingsHooks {});
    auto *between = Control<QAbstractButton>(page, QStringLiteral("ButtonOnlyIfContaining"));
    auto *within = Control<QAbstractButton>(page, QStringLiteral("ButtonOnlyPartOfFile"));
    EXPECT_EQ(between->text(), QLatin1String("Only if containing ..."));
    EXPECT_EQ(within->text(), QStringLiteral("Only Part of File ✓"));

    // Answers the dialog that is showing: fills a box (when given) and presses a button.
    QList<QDialog *> opened;
    // The answer is queued on a zero-delay timer before the click, because the click returns only
    // once its dialog closes. The lambda runs after `answer` has returned, so name, box and button
    // are captured by value; `opened` is captured by reference. Each visible top-level window with
    // that name is recorded, its box gets "x", and its button is pressed.
    const auto answer = [&](const char *name, const char *box, const char *button) {
        QTimer::singleShot(0, [&opened, name, box, button] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String(name) || !w->isVisible())
                    continue;
                opened << static_cast<QDialog *>(w);
                if (box)
                    w->findChild<QLineEdit *>(QLatin1String(box))->setText(QStringLiteral("x"));
                w->findChild<QAbstractButton *>(QLatin1String(button))->click();
            }
        });
    };
    // Trace: "x" in the first between box, then OK, puts the between mark on.
    answer("TSelectBetweenDlg", "EditBetween1", "ButtonOK");
    between->click();
    EXPECT_EQ(between->text(), QStringLiteral("Only if containing ... ✓"));
    // OK with the within boxes left empty turns within selecting off, so its mark goes.
    answer("TSelectWithinDlg", nullptr, "ButtonOK");
    within->click();
    EXPECT_EQ(within->text(), QLatin1String("Only Part of File")); // nothing left to select
    answer("TSelectBetweenDlg", nullptr, "ButtonCancel");
    between->click();
    answer("TFormSelectMediaTags", nullptr, "ButtonCancel");
    Control<QAbstractButton>(page, QStringLiteral("ButtonMediaTags"))->click();
    // Four windows were answered: between, within, between again, then media tags.
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0], opened[2]); // made on first use, then reused
    EXPECT_EQ(opened[3]->objectName(), QLatin1String("TFormSelectMediaTags"));
}

TEST_F(SectionDialogs, EveryControlOfTheTagsPageWindowsIsNamed)
{
    TSelectBetweenDlg between(hooks);
    TSelectWithinDlg within(hooks);
    TFormSelectMediaTags media(hooks);
    TFormCustomTags customTags;
    for (QDialog *dialog :
        std::initializer_list<QDialog *> { &between, &within, &media, &customTags })
        for (QWidget *w : dialog->findChildren<QWidget *>()) {
            // Only buttons, line edits, spin boxes and item views count. Qt's own "qt_" children
            // and widgets parented to a spin box are skipped.
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractItemView *>(w);
            if (!control || w->objectName().startsWith(QLatin1String("qt_"))
                || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            // The trace names the dialog and the class, since a failing control may have no object
            // name to identify it.
            SCOPED_TRACE(dialog->objectName().toStdString() + " " + w->metaObject()->className());
            EXPECT_FALSE(w->objectName().isEmpty());
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
}

TEST(Screenshots, SectionSelectionAndMediaDialogs)
{
    // Runs only when a screenshot folder is set. One at-all marker and a start/end pair of within
    // markers are stored, so the pictures show filled boxes.
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    SetUserReadWriteFolder(world.root() + QStringLiteral("/docs"));
    SetTextSelectAtAllString(1, StringToTSelectTextFile_RecW(QStringLiteral("<poem>"), 1));
    SetTextSelectWithinContext(1, StringToTSelectTextFile_RecW(QStringLiteral("<body>"), 1));
    SetTextSelectWithinContext(2, StringToTSelectTextFile_RecW(QStringLiteral("</body>"), 2));
    const TSectionDialogHooks hooks;
    TSelectBetweenDlg between(hooks);
    TSelectWithinDlg within(hooks);
    TFormSelectMediaTags media(hooks);
    const std::pair<QDialog *, const char *> shots[] = {
        { &between, "select_between_dialog.png" },
        { &within, "select_within_dialog.png" },
        { &media, "media_tags_dialog.png" },
    };
    // Each dialog is shown, given a pass of the event loop so it is laid out and painted, saved
    // under its file name, and hidden before the next.
    for (const auto &[dialog, file] : shots) {
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(vb::test::save(*dialog, QLatin1String(file)));
        dialog->hide();
    }
}
