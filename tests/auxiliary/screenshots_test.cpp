// Renders the auxiliary windows with sample content to PNG files for people to look at.
// Runs only when VB_SCREENSHOT_DIR names the folder to write to.
#include "auxiliary/progress_support.h"
#include "auxiliary/ui/cluster_dlg.h"
#include "auxiliary/ui/form_moving_window_plot.h"
#include "auxiliary/ui/form_progress.h"
#include "auxiliary/ui/general_input_dlg.h"
#include "auxiliary/ui/message_dialogue.h"
#include "auxiliary/ui/mi_choices_dlg.h"
#include "auxiliary/ui/search_settings_dlg.h"

#include "plot_sample.h"
#include "runtime/messages.h"
#include "screenshots.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::auxiliary;

using vb::test::save;
using vb::test::screenshotDir;

namespace
{

// Zero-fills the 201-unit field and copies at most 200 UTF-16 units, so a terminating zero always
// remains.
void setText(char16_t (&field)[201], const QString &text)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()),
        std::min<qsizetype>(200, text.size()), field);
}

} // namespace

TEST(Screenshots, ProgressWindow)
{
    // Skipped unless screenshotDir() names a folder.
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::TestSession session;
    // A clock in milliseconds that the test sets by hand, so the speed and time to go in the
    // images come out the same on every run.
    std::int64_t now = 0;
    SetTimingClockForTesting([&] { return now; });
    vb::vbbuf::tProgressParams block {};
    TFormProgress::Hooks hooks;
    // Only getProgressParams, post and bringApplicationToFront are replaced; the other hooks keep
    // what Default() returns.
    hooks.logic = TProgressWindowLogic::Hooks::Default();
    hooks.logic.getProgressParams = [&] { return block; };
    hooks.logic.post
        = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return true; };
    hooks.logic.bringApplicationToFront = [] {};
    hooks.registerInBuffer = false;
    TFormProgress form(hooks);
    form.resize(460, 320);
    // Passes the tool in wParam and the sender in lParam, the way the Controller hands a tool's
    // message on.
    auto send = [&](std::uint16_t code, int tool, std::uint32_t sender) {
        form.HandleOne(code, vb::runtime::MakeCommandWParam(code, std::uint8_t(tool)), sender);
    };
    // Fills the block and its two texts, then sends the same five codes that the form tests use
    // for a report.
    auto report = [&](int tool, std::uint32_t sender, int file, int overall, int words) {
        block.this_percent = file;
        block.overall_percent = overall;
        block.running_words = words;
        setText(block.short_message, QStringLiteral("text 3 of 4: dickens_bleak_house.txt"));
        setText(block.long_message, QStringLiteral("word list of 4 texts, 1,912,004 words"));
        for (std::uint16_t code : { 6104, 6105, 6113, 6106, 6108 })
            send(code, tool, sender);
    };
    block.centre_x = 230;
    block.centre_y = 160;
    send(6100, 0, 77);
    send(6112, 0, 77);
    // At 120 s, 9,500,000 words give 4.75 million per minute. More than 90 s have passed, so a
    // time to go is shown too.
    now = 120000;
    report(0, 77, 64, 58, 9500000);
    save(form, QStringLiteral("progress_window.png"));

    // A second tool from window 88 gives the form two task lines. The stop choices are opened with
    // stop-asap picked, and the form is made taller before the second image.
    send(6100, 1, 88);
    send(6112, 1, 88);
    now = 140000;
    report(1, 88, 12, 7, 800000);
    form.findChild<QPushButton *>(QStringLiteral("AdvGlowButtonSuspend"))->click();
    form.findChild<QRadioButton *>(QStringLiteral("RadioButtonStopAsap"))->click();
    form.resize(460, 460);
    save(form, QStringLiteral("progress_window_two_tools.png"));
    // The clock lambda captures the local now, so it is cleared before the test returns.
    SetTimingClockForTesting({});
}

TEST(Screenshots, Dialogues)
{
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    // The dialogue is filled with a message and six list lines, each with two number arguments,
    // then shown before it is saved.
    TWMessageDialogue report;
    report.SetParams(1850, true, false, QStringLiteral("Verbarium Tools"));
    report.SetMessage(QStringLiteral("tags_to_keep.txt: 6 tags read"));
    report.AddToListbox(QStringLiteral("<p>\tparagraph"), 0x00800000, -1);
    report.AddToListbox(QStringLiteral("<head>\theading"), 0x00008000, 0x00E0FFE0);
    report.AddToListbox(QStringLiteral("<audio>\tplays media"), -2, 0x00CBC0FF);
    report.AddToListbox(QStringLiteral("<b>\tbold"), 0x000000FF, -1);
    report.AddToListbox(QStringLiteral("<i>\titalic"), 0x00800080, -1);
    report.AddToListbox(QStringLiteral("1 entry was not in angle brackets"), 0, 0x0000FFFF);
    report.resize(460, 280);
    report.show();
    save(report, QStringLiteral("message_dialogue.png"));

    TGeneralInputDlg input;
    input.SetPrompt(QStringLiteral("Number of entries wanted"));
    // The combo box is found by its object name and given sample text.
    input.findChild<QComboBox *>(QStringLiteral("ElComboBox1"))->setEditText(QStringLiteral("500"));
    input.show();
    save(input, QStringLiteral("general_input.png"));

    TGeneralInputDlg choice;
    choice.SetTopic(QStringLiteral("Warning"));
    choice.SetPrompt(QStringLiteral("Include section?"));
    // A prompt with two alternatives, saved as a separate image.
    choice.SetAlternatives(QStringLiteral("Yes"), QStringLiteral("No"));
    choice.show();
    save(choice, QStringLiteral("general_input_alternatives.png"));
}

TEST(Screenshots, MovingWindowPlot)
{
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    // The sample plot is written into a temporary folder that is removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bleak_house_moving_window.plotdata"));
    ASSERT_TRUE(vb::test::WriteSampleNovelPlot(file));
    TFormMovingWindowPlot::Hooks hooks;
    // The printer record hook returns a value-initialised record.
    hooks.printerRec = [] { return vb::vbbuf::TPrinterRec {}; };
    TFormMovingWindowPlot form(hooks);
    form.resize(1000, 600);
    form.show();
    form.OpenAPlot(file);
    save(form, QStringLiteral("moving_window_plot.png"));
    // The slider and the window-words spin box are changed after the first save, so the second
    // image shows the plot with other settings.
    form.findChild<QSlider *>(QStringLiteral("AdvTrackBar1"))->setValue(2);
    form.findChild<QSpinBox *>(QStringLiteral("AdvSpinEditWindowWords"))->setValue(30000);
    save(form, QStringLiteral("moving_window_plot_part.png"));
}

TEST(Screenshots, SettingsDialogs)
{
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::TestSession session;
    // These dialogs are built with shared settings set up; sharing is unlinked and detached after
    // the images are saved.
    ASSERT_TRUE(vb::vbbuf::SetupVbbufSharing());
    TClusterDlg cluster;
    cluster.show();
    save(cluster, QStringLiteral("cluster_settings.png"));
    TSearchSettingsDlg search;
    search.show();
    save(search, QStringLiteral("search_settings.png"));
    TFormMIChoices relationships;
    relationships.show();
    save(relationships, QStringLiteral("relationship_choices.png"));
    // Switches PageControl1 to its second page for the last image.
    relationships.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    save(relationships, QStringLiteral("relationship_choices_settings.png"));
    vb::vbbuf::UnlinkVbbuf();
    vb::vbbuf::DetachVbbufSharing();
}
