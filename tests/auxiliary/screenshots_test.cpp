// Renders the auxiliary windows with sample content to PNG files for people to look at.
// Runs only when VB_SCREENSHOT_DIR names the folder to write to.
#include "auxiliary/progress_support.h"
#include "auxiliary/ui/form_progress.h"

#include "runtime/messages.h"
#include "test_session.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace vb::auxiliary;

namespace
{

QString screenshotDir()
{
    return qEnvironmentVariable("VB_SCREENSHOT_DIR");
}

void save(QWidget &w, const QString &name)
{
    QDir().mkpath(screenshotDir());
    w.grab().save(screenshotDir() + QLatin1Char('/') + name);
}

void setText(char16_t (&field)[201], const QString &text)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()),
        std::min<qsizetype>(200, text.size()), field);
}

} // namespace

TEST(Screenshots, ProgressWindow)
{
    if (screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::TestSession session;
    std::int64_t now = 0;
    SetTimingClockForTesting([&] { return now; });
    vb::vbbuf::tProgressParams block {};
    TFormProgress::Hooks hooks;
    hooks.logic = TProgressWindowLogic::Hooks::Default();
    hooks.logic.getProgressParams = [&] { return block; };
    hooks.logic.post
        = [](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return true; };
    hooks.logic.bringApplicationToFront = [] {};
    hooks.registerInBuffer = false;
    TFormProgress form(hooks);
    form.resize(460, 320);
    auto send = [&](std::uint16_t code, int tool, std::uint32_t sender) {
        form.HandleOne(code, vb::runtime::MakeCommandWParam(code, std::uint8_t(tool)), sender);
    };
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
    now = 120000;
    report(0, 77, 64, 58, 9500000);
    save(form, QStringLiteral("progress_window.png"));

    send(6100, 1, 88);
    send(6112, 1, 88);
    now = 140000;
    report(1, 88, 12, 7, 800000);
    form.findChild<QPushButton *>(QStringLiteral("AdvGlowButtonSuspend"))->click();
    form.findChild<QRadioButton *>(QStringLiteral("RadioButtonStopAsap"))->click();
    form.resize(460, 460);
    save(form, QStringLiteral("progress_window_two_tools.png"));
    SetTimingClockForTesting({});
}
