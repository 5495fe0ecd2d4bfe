// The progress window driven offscreen by its controls' names, with the shared block, the
// clock and the posting replaced.
#include "auxiliary/progress_support.h"
#include "auxiliary/ui/form_progress.h"

#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vb::auxiliary;
using vb::runtime::MakeCommandWParam;

namespace
{

// One post recorded by the form's post hook.
struct Posted {
    std::uint32_t window, msg, wParam, lParam;
};

// Builds a new TFormProgress for each test. Its hooks record posts and answer the close question
// with closeAnswer. They treat every window as existing except goneWindow.
class ProgressWindowForm : public ::testing::Test
{
protected:
    ProgressWindowForm()
    {
        // The clock and highest speed are set before the form is built, so its logic reads this
        // fixture's now from the start.
        SetTimingClockForTesting([this] { return now; });
        TProgressWindowLogic::ResetHighestSpeedForTesting();
        form = std::make_unique<TFormProgress>(hooks());
        // 460 by 300 is the size whose halves the first test subtracts when it checks the
        // centring.
        form->resize(460, 300);
    }
    ~ProgressWindowForm() override
    {
        // The form goes first, because its clock hook reads now from this fixture.
        form.reset();
        SetTimingClockForTesting({});
    }
    TFormProgress::Hooks hooks()
    {
        TFormProgress::Hooks h;
        h.logic.getProgressParams = [this] { return block; };
        // 6000 of 8000 gives the 75 that the RAM bar shows.
        h.logic.getMemory = [] { return std::optional<MemoryStatus>(MemoryStatus { 8000, 6000 }); };
        h.logic.ownWindow = [] { return 5u; };
        h.logic.post
            = [this](std::uint32_t w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
                  posted.push_back({ w, m, wp, lp });
                  return true;
              };
        h.logic.bringApplicationToFront = [] {};
        h.ask = [this](const QString &) {
            ++questions;
            return closeAnswer;
        };
        // A test sets goneWindow so that one sender's window stops existing for Timer1Timer.
        h.windowExists = [this](std::uint32_t w) { return w != goneWindow; };
        // Keeps the form from writing its handle into the shared settings; the last test checks
        // that with a real session.
        h.registerInBuffer = false;
        return h;
    }
    // A tool's message as the Controller hands it on.
    void send(std::uint16_t code, int tool = 0, std::uint32_t sender = 77)
    {
        form->HandleOne(code, MakeCommandWParam(code, std::uint8_t(tool)), sender);
    }
    // Zero-fills all 201 units, then copies the text. The text must stay at most 200 units long to
    // keep a terminating zero.
    void setMessage(char16_t (&field)[201], const std::u16string &text)
    {
        std::fill(std::begin(field), std::end(field), u'\0');
        std::copy(text.begin(), text.end(), field);
    }
    // A task starts with 6100, which shows the window, followed by 6112 from the same tool and
    // sender.
    void startTask(int tool, std::uint32_t sender)
    {
        send(6100, tool, sender);
        send(6112, tool, sender);
    }
    // Looks a control up by object name. A missing one fails the test, and the call still returns
    // null.
    template <class T> T *child(const char *name)
    {
        auto *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    vb::test::TestSession session; // the window's message endpoint lives in it
    std::int64_t now = 1000000;
    vb::vbbuf::tProgressParams block {};
    std::vector<Posted> posted;
    int questions = 0;
    bool closeAnswer = false;
    // 0 leaves every window in place.
    std::uint32_t goneWindow = 0;
    std::unique_ptr<TFormProgress> form;
};

} // namespace

TEST_F(ProgressWindowForm, ShowsBarsMessagesSpeedAndTimeToGoOfATask)
{
    EXPECT_FALSE(form->isVisible());
    block.centre_x = 900;
    block.centre_y = 500;
    startTask(0, 77);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), QPoint(900 - 460 / 2, 500 - 300 / 2)); // centred on the point
    EXPECT_EQ(child<QProgressBar>("AdvProgressBarRAM")->value(), 75);
    EXPECT_EQ(form->windowTitle(),
        vb::runtime::Msgf(vb::runtime::Text::VBToolProgress, vb::runtime::Tool_Name(0)));

    block.this_percent = 40;
    block.overall_percent = 10;
    setMessage(block.short_message, u"text 1 of 4");
    setMessage(block.long_message, u"reading sample.txt");
    for (std::uint16_t code : { 6104, 6105, 6113, 6106 })
        send(code);
    EXPECT_EQ(child<QProgressBar>("PCProgressBarIndividual")->value(), 40);
    EXPECT_EQ(child<QProgressBar>("PCProgressBarOverall")->value(), 10);
    EXPECT_EQ(child<QLabel>("LabelProgressShort")->text(), "text 1 of 4");
    EXPECT_EQ(child<QLabel>("LabelProgressLong")->text(), "reading sample.txt");

    // Speed shows only after five seconds, in million words per minute.
    block.running_words = 1000000;
    now += 5000;
    send(6108);
    EXPECT_FALSE(child<QProgressBar>("ProgressBarSpeed")->isVisible());
    EXPECT_FALSE(child<QLabel>("LabelWPM")->isVisible());
    now += 25000; // 30 s: 1,000,000 words = 2 million per minute
    send(6108);
    auto *speed = child<QProgressBar>("ProgressBarSpeed");
    EXPECT_TRUE(speed->isVisible());
    EXPECT_TRUE(child<QLabel>("LabelWPM")->isVisible());
    EXPECT_EQ(child<QLabel>("LabelWPM")->text(), "million wpm");
    // 1,000,000 words in 30 s is 2 million per minute, shown with two decimals.
    EXPECT_EQ(speed->text(), "2.00");
    // The bar counts in hundredths: the maximum nint(5 × 1.15) = 6 becomes 600.
    EXPECT_EQ(speed->maximum(), 6 * 100);
    EXPECT_EQ(child<QLabel>("LabelFinishTime")->text(), ""); // not before 90 s

    now += 60001; // 90 s, 10 % done: 13:30 to go
    send(6108);
    EXPECT_EQ(
        child<QLabel>("LabelFinishTime")->text(), MessageOfEstimatedTimeRemaining(10, 100, 90.001));
    EXPECT_TRUE(child<QLabel>("LabelFinishTime")->text().contains("0:13:30"));

    send(6107); // the tool hides its progress
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ProgressWindowForm, SuspendShowsTheChoicesAndSendsTheOneChosenToTheReportingTool)
{
    startTask(1, 77);
    auto *choices = child<QGroupBox>("RadioGroupStop");
    auto *suspend = child<QPushButton>("AdvGlowButtonSuspend");
    EXPECT_FALSE(choices->isVisible());
    suspend->click();
    EXPECT_TRUE(choices->isVisible());
    EXPECT_TRUE(child<QRadioButton>("RadioButtonContinue")->isChecked());
    EXPECT_TRUE(posted.empty()); // "continue" sends nothing

    // Each radio button is paired with the code its stop choice should send. Each case clears the
    // posts, picks the button and clicks suspend again. It then expects one command to sender 77
    // and the stopping text for tool 1.
    const struct {
        const char *button;
        std::uint16_t code;
    } cases[] = { { "RadioButtonStopAtEndOfFile", 6120 }, { "RadioButtonStopAsap", 6121 },
        { "RadioButtonPanicStop", 6122 } };
    for (const auto &c : cases) {
        posted.clear();
        child<QRadioButton>(c.button)->click();
        suspend->click();
        ASSERT_EQ(posted.size(), 1u) << c.button;
        EXPECT_EQ(posted[0].window, 77u);
        EXPECT_EQ(posted[0].msg, vb::runtime::msg_command);
        EXPECT_EQ(posted[0].wParam & 0xFFFF, c.code);
        EXPECT_EQ(child<QLabel>("LabelProgressShort")->text(),
            vb::runtime::Msgf(vb::runtime::Text::VBToolStopping, vb::runtime::Tool_Name(1)));
    }
}

TEST_F(ProgressWindowForm, EveryReportingToolHasALineAndTheChosenLineIsShownInFull)
{
    auto *lines = child<QTreeWidget>("ListReportingTools");
    auto *overall = child<QProgressBar>("PCProgressBarOverall");
    startTask(0, 77);
    block.overall_percent = 30;
    send(6105, 0, 77);
    EXPECT_FALSE(lines->isVisible()); // one task: no list

    // A second task from tool 2 and window 88 adds a second line, and the list appears once there
    // are two tasks.
    startTask(2, 88);
    block.overall_percent = 60;
    send(6105, 2, 88);
    ASSERT_TRUE(lines->isVisible());
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    EXPECT_EQ(lines->topLevelItem(0)->text(0), vb::runtime::Tool_Name(0));
    EXPECT_EQ(lines->topLevelItem(0)->text(1), "30%");
    EXPECT_EQ(lines->topLevelItem(1)->text(0), vb::runtime::Tool_Name(2));
    EXPECT_EQ(lines->topLevelItem(1)->text(1), "60%");
    EXPECT_EQ(overall->value(), 60); // the latest start is shown

    // Choosing the first line shows that task's bars, so the stop click that follows goes to its
    // sender 77.
    lines->setCurrentItem(lines->topLevelItem(0));
    EXPECT_EQ(overall->value(), 30);
    // The stop choice goes to the task shown.
    child<QPushButton>("AdvGlowButtonSuspend")->click();
    child<QRadioButton>("RadioButtonStopAsap")->click();
    child<QPushButton>("AdvGlowButtonSuspend")->click();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, 77u);

    send(6107, 0, 77); // the first ends; the second still shows
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(lines->isVisible());
    EXPECT_EQ(overall->value(), 60);

    goneWindow = 88; // the second tool ended without hiding: its line goes with the timer
    form->Timer1Timer();
    // Timer1Timer drops the task whose window no longer exists, and with no tasks left the form
    // hides.
    EXPECT_EQ(form->Tasks().Count(), 0);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ProgressWindowForm, ClosingAsksAndOnlyYesCloses)
{
    startTask(0, 77);
    closeAnswer = false;
    // Answering no refuses the close after one question.
    form->close();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(form->isVisible());
    closeAnswer = true;
    form->close();
    EXPECT_FALSE(form->isVisible());
    send(6104); // reports go on without showing the window again
    EXPECT_FALSE(form->isVisible());
    send(6100); // until the tool asks for it
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ProgressWindowForm, EveryControlHasAnAccessibleName)
{
    startTask(0, 77);
    child<QPushButton>("AdvGlowButtonSuspend")->click();
    // Every named widget except Qt's own qt_ children must have an accessible interface. Every one
    // that is not a Client or Pane must also have a name. Suspend is clicked first so the stop
    // choices are included.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        if (a->role() == QAccessible::Client || a->role() == QAccessible::Pane)
            continue; // containers
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
}

TEST(ProgressWindowWithSession, RegistersItsHandleInTheSharedSettings)
{
    vb::test::TestSession session;
    // With sharing set up, the form's handle is held in the shared settings while the form lives
    // and is 0 once it is destroyed. Sharing is then unlinked and detached.
    ASSERT_TRUE(vb::vbbuf::SetupVbbufSharing());
    {
        TFormProgress form;
        ASSERT_NE(form.Handle(), 0u);
        EXPECT_EQ(vb::vbbuf::GetProgressWnd(), form.Handle());
    }
    EXPECT_EQ(vb::vbbuf::GetProgressWnd(), 0u);
    vb::vbbuf::UnlinkVbbuf();
    vb::vbbuf::DetachVbbufSharing();
}
