// The bridges' shell side: prompts, errors, the idle timer and links, on a
// shell over the recording engine.
#include "ShellFakes.h"

#include "shell/gameservice/AchievementReporter.h"
#include "shell/alerts/Alerts.h"
#include "shell/window/IdleTimer.h"
#include "shell/script/InputScript.h"
#include "shell/gameservice/LocalGameService.h"
#include "services/MainThreadQueue.h"
#include "services/PlatformBridges.h"
#include "shell/ShellServiceSet.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing::ElementsAre;

// Answers every alert with the button the test chose, and lists what it showed.
class FakeAlerts final : public App::AlertPresenter {
public:
    // Both arguments are kept as references, so a test can change pressYes between prompts and
    // read the list afterwards. Both must outlive the presenter.
    FakeAlerts(std::vector<std::string>& shown, bool const& pressYes) : m_Shown(shown), m_PressYes(pressYes) {}

    // Answers before it returns, unlike a real box, which waits for a person. One RunPending
    // therefore both shows the prompt and leaves its answer for the game.
    void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) override
    {
        m_Shown.push_back(title + "|" + message);
        answer(m_PressYes);
    }
    void ShowError(std::string const& message, Answer const& answer) override
    {
        m_Shown.push_back("Error|" + message);
        // An error has only a dismissal, so pressYes plays no part and the game hears "PromptNo"
        // even while it is true.
        answer(false);
    }

private:
    std::vector<std::string>& m_Shown;
    bool const& m_PressYes;
};

// The test's own thread plays the main thread: what a bridge posts waits in m_MainThread until the
// test calls RunPending. The game thread stands still on a stopped frame clock until StepFrame, so
// each test decides which of the two goes first.
class ShellServicesTest : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        Launch();
        // Drops the calls of the launch and first frame, so that the log holds just what the test
        // causes.
        m_Log.Take();
        m_Services = std::make_shared<App::ShellServiceSet>(
            m_MainThread, *m_Shell, std::make_unique<FakeAlerts>(m_Shown, m_PressYes),
            std::make_unique<App::IdleTimer>(),
            std::make_shared<App::AchievementReporter>(m_MainThread, nullptr));
        App::InstallShellServices(m_Services);
        m_Shell->AttachServices(&m_MainThread, m_Services->MakeLifecycleListener());
    }
    void TearDown() override
    {
        // The queue belongs to this class and is destroyed before the base class's m_Shell, so the
        // shell has to let go of it here.
        m_Shell->AttachServices(nullptr, {});
        App::InstallShellServices(nullptr);
        // A launcher set by a test may hold references to that test's local variables, which are
        // gone by now.
        App::SetUrlLauncher({});
    }

    // The answers the next frame hands the game.
    std::vector<std::string> AnswersOfNextFrame()
    {
        // Returns once the frame pass is over, so an answer handed over in that frame is already
        // in the log.
        StepFrame();
        std::vector<std::string> answers;
        for (std::string const& call : m_Log.Take()) {
            // Keeps "PromptYes" and "PromptNo" and leaves out the frame's other calls, such as
            // Update and Render. Take empties the log, so an answer is counted in one frame only.
            if (call.rfind("Prompt", 0) == 0) {
                answers.push_back(call);
            }
        }
        return answers;
    }

    App::MainThreadQueue m_MainThread;
    std::vector<std::string> m_Shown;
    bool m_PressYes = false;
    std::shared_ptr<App::ShellServiceSet> m_Services;
};

TEST_F(ShellServicesTest, APromptIsShownOnTheMainThreadAndItsAnswerReachesTheGameInTheNextFrame)
{
    struct Case {
        bool pressYes;
        char const* heard;
    } const cases[] = {{true, "PromptYes"}, {false, "PromptNo"}};
    // Both cases run on the same shell, so an answer left over from the first would show up in the
    // second.
    for (Case const& c : cases) {
        m_PressYes = c.pressYes;
        m_Shown.clear();
        App::PromptYesNo("Reset", "Erase all progress?");
        EXPECT_TRUE(m_Shown.empty()) << "the bridge only posts";
        EXPECT_TRUE(AnswersOfNextFrame().empty()) << "no answer before the main thread showed the prompt";
        m_MainThread.RunPending();
        EXPECT_THAT(m_Shown, ElementsAre("Reset|Erase all progress?"));
        EXPECT_THAT(AnswersOfNextFrame(), ElementsAre(c.heard));
    }
}

TEST_F(ShellServicesTest, TwoYesAnswersBeforeAFrameReachTheGameAsOneAndAnErrorIsDismissedAsNo)
{
    m_PressYes = true;
    App::PromptYesNo("First", "one");
    App::PromptYesNo("Second", "two");
    m_MainThread.RunPending();
    // The texts are left in one place: the second prompt's overwrite the first's.
    EXPECT_THAT(m_Shown, ElementsAre("Second|two", "Second|two"));
    // Two presses of yes give one call: an answer waiting for a frame is a state, not a queue.
    EXPECT_THAT(AnswersOfNextFrame(), ElementsAre("PromptYes"));

    App::ShowError("Failed to load level due to corrupt data.");
    m_MainThread.RunPending();
    EXPECT_EQ(m_Shown.back(), "Error|Failed to load level due to corrupt data.");
    EXPECT_THAT(AnswersOfNextFrame(), ElementsAre("PromptNo"));
}

TEST_F(ShellServicesTest, AlertsStillQueuedWhenTheProgramQuitsAreDropped)
{
    App::PromptYesNo("Late", "prompt");
    App::ShowError("late error");
    // The two alerts are already in the queue at this point, so they have to be stopped when they
    // run, not when they are posted.
    m_Services->WillTerminate();
    m_MainThread.RunPending();
    EXPECT_TRUE(m_Shown.empty());

    // Once the services are gone, work posted for them is dropped unrun.
    App::PromptYesNo("Later", "prompt");
    App::InstallShellServices(nullptr);
    m_Services.reset();
    // The count is of the calls taken from the queue, so the dropped prompt still makes it 1.
    EXPECT_EQ(m_MainThread.RunPending(), 1u);
    EXPECT_TRUE(m_Shown.empty());
}

TEST_F(ShellServicesTest, WithoutARunningShellTheBridgesOnlyLog)
{
    App::InstallShellServices(nullptr);
    testing::internal::CaptureStdout();
    App::PromptYesNo("Title", "Message");
    App::ShowError("Broken");
    App::SetIdleTimerEnabled(false);
    App::SendPendingAchievements();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Prompt requested: Title: Message\nError: Broken\n");
    // Nothing may be posted without services, not even by the two bridges that print nothing.
    EXPECT_EQ(m_MainThread.RunPending(), 0u);
}

TEST_F(ShellServicesTest, TheIdleTimerAndLinksAreSwitchedFromTheMainThread)
{
    // Switching the idle timer off means keeping the screen on, so false here ends as inhibited
    // being true, once the main thread has run the call.
    App::SetIdleTimerEnabled(false);
    EXPECT_FALSE(m_Services->GetIdleTimer().IsInhibited());
    m_MainThread.RunPending();
    EXPECT_TRUE(m_Services->GetIdleTimer().IsInhibited());

    std::vector<std::string> launched;
    App::SetUrlLauncher([&launched](std::vector<std::string> const& argv) {
        // The link is the second word of the launch command; at() throws if the command is
        // shorter.
        launched.push_back(argv.at(1));
        return true;
    });
    App::OpenURL("https://example.org");
    EXPECT_TRUE(launched.empty());
    m_MainThread.RunPending();
    EXPECT_THAT(launched, ElementsAre("https://example.org"));
}

TEST_F(ShellServicesTest, TheBackgroundSignsThePlayerOutAndBecomingActiveAgainSignsThePlayerIn)
{
    TestSupport::TempDir docs;
    // The fixture's reporter is made with no game service, so this test makes one that can sign
    // in, with its files in a temporary folder. The three game entries do nothing, since only the
    // online state matters here.
    auto reporter = std::make_shared<App::AchievementReporter>(
        m_MainThread, std::make_unique<App::LocalGameService>(m_MainThread, docs.File("players"), "ann"),
        App::AchievementEntries{[](auto&, auto&, bool) {}, [](std::string const&) {}, [](std::string const&, int) {}});
    auto const services = std::make_shared<App::ShellServiceSet>(
        m_MainThread, *m_Shell, std::make_unique<FakeAlerts>(m_Shown, m_PressYes), std::make_unique<App::IdleTimer>(),
        reporter);
    App::InstallShellServices(services);
    m_Shell->AttachServices(&m_MainThread, services->MakeLifecycleListener());
    reporter->AuthenticateLocalPlayer();
    m_MainThread.RunPending();
    ASSERT_TRUE(reporter->IsOnline());

    m_Shell->ApplicationDidEnterBackground();
    // Signing out takes effect at once, with no RunPending, while signing in below waits for an
    // answer through the queue.
    EXPECT_FALSE(reporter->IsOnline());
    m_Shell->ApplicationDidBecomeActive();
    EXPECT_FALSE(reporter->IsOnline()) << "until the service answers";
    m_MainThread.RunPending();
    EXPECT_TRUE(reporter->IsOnline());

    m_Shell->ApplicationWillTerminate();
    EXPECT_FALSE(reporter->IsOnline());
}

using HeadlessQueueTest = ShellTest::ShellFixture;

TEST_F(HeadlessQueueTest, AMainThreadCallThatWaitsForFramesIsNotStuckBehindFramesThatWaitForTheMainThread)
{
    App::MainThreadQueue mainThread;
    App::FrameHooks hooks;
    // Each frame first waits for the main thread's posted calls. If one of those calls itself
    // waits for frames, each side would wait for the other, unless the queue lets frames through
    // during such a call.
    hooks.beforeFrame = [&mainThread](std::uint64_t) { mainThread.WaitForPostedCalls(); };
    Launch(hooks);
    std::vector<std::string> shown;
    bool const pressYes = false;
    auto const services = std::make_shared<App::ShellServiceSet>(
        mainThread, *m_Shell, std::make_unique<FakeAlerts>(shown, pressYes), std::make_unique<App::IdleTimer>(),
        std::make_shared<App::AchievementReporter>(mainThread, nullptr));
    App::InstallShellServices(services);
    m_Shell->AttachServices(&mainThread, services->MakeLifecycleListener());
    int const done = m_View.GetUnlocks();
    // As a movie's start does: the call hands the game thread two frames and waits for them.
    mainThread.Post([this] { m_Shell->ApplicationWillResignActive(); });
    // Coming back from here at all is half of the test: a deadlock would hang in this call.
    EXPECT_EQ(mainThread.RunPending(), 1u);
    EXPECT_GT(m_View.GetUnlocks(), done) << "frames ran while the call waited";
    m_Shell->AttachServices(nullptr, {});
    App::InstallShellServices(nullptr);
    // The frame hook refers to the local mainThread, which is destroyed before the fixture's
    // m_Shell would be, so the shell and its game thread must end here.
    m_Shell.reset();
}

TEST(IdleTimerTest, TheScreensaverIsHeldOffWhileTheGameIsActiveOrAsksForTheScreenToStayOn)
{
    std::vector<bool> applied;
    App::IdleTimer timer([&applied](bool inhibit) { applied.push_back(inhibit); });
    struct Step {
        bool active;
        bool idleTimerEnabled;
        bool inhibited;
    } const steps[] = {
        {false, true, false}, {true, true, true}, {true, false, true}, {false, false, true}, {false, true, false},
    };
    // Inhibited means active or idle timer off. The five steps give false, true, true, true,
    // false; the third and fourth change the reason but not the result, so three values are
    // applied.
    for (Step const& s : steps) {
        timer.SetActive(s.active);
        timer.SetIdleTimerEnabled(s.idleTimerEnabled);
        EXPECT_EQ(timer.IsInhibited(), s.inhibited) << s.active << s.idleTimerEnabled;
    }
    EXPECT_THAT(applied, ElementsAre(false, true, false)) << "applied once at first, then only on changes";
}

TEST(ScriptedAlertPresenterTest, TheScriptsPromptLinesAnswerPromptsInTurnAndOthersAreAnsweredNo)
{
    std::istringstream text("40 prompt yes\n");
    App::InputScript const script = App::InputScript::Parse(text, "script");
    // The presenter is given a pointer to the script, which therefore has to outlive it.
    App::ScriptedAlertPresenter alerts(&script);
    std::vector<bool> answers;
    auto const answer = [&answers](bool yes) { answers.push_back(yes); };

    testing::internal::CaptureStdout();
    alerts.AskYesNo("Visit", "Open the web site?", answer);
    alerts.AskYesNo("Visit", "Again?", answer);
    alerts.ShowError("Broken", answer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Prompt: Visit: Open the web site? (the script answers yes on frame 40)\n"
              "Prompt: Visit: Again? (answered no)\n"
              "Error: Broken\n");
    // Three alerts give two answers: the first prompt takes the script's only line and calls
    // nothing back, while the second prompt and the error are each answered no at once.
    EXPECT_THAT(answers, ElementsAre(false, false)) << "the script raises its own answer on its frame";
}

} // namespace
