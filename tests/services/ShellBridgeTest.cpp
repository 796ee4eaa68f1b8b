// The game's calls of the shell reach the bridge installed at start, and with
// no shell to serve them each does what it does without one.

#include "services/ShellServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A bridge of the test's own: it records each call and serves it as a running
// shell would, or answers as one that is not running.
class RecordingBridge final : public App::IShellBridge {
public:
    explicit RecordingBridge(bool running) : m_Running(running) {}

    std::vector<std::string> calls;

    // Runs the call at once on the caller's thread, or drops it when not running; nothing is kept
    // for later. A caller may therefore pass a lambda that refers to its own locals.
    bool PostToMainThread(std::function<void()> call) override
    {
        calls.push_back("post");
        if (m_Running) {
            call();
        }
        return m_Running;
    }
    void SendPendingAchievements() override { calls.push_back("achievements"); }
    void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        // Notes the first pair only, and at(0) throws on an empty list, so callers must pass at
        // least one.
        calls.push_back("cloud:" + pairs.at(0).first + "=" + pairs.at(0).second);
    }
    bool ShowError(std::string const& message) override { return Record("error:" + message); }
    bool ShowFatalError(std::string const& message) override { return Record("fatal:" + message); }
    void PlayMovie(std::string const& path) override { calls.push_back("movie:" + path); }
    // The result says whether a shell took the prompt, not what the player answered; no answer is
    // given here.
    bool PromptYesNo(std::string const& title, std::string const& message) override
    {
        return Record("prompt:" + title + "/" + message);
    }
    void SetIdleTimerEnabled(bool enabled) override { calls.push_back(enabled ? "idle:on" : "idle:off"); }

private:
    // Returning false tells the caller that no shell served the call, and that is what makes the
    // errors and the prompt fall back to the log.
    bool Record(std::string call)
    {
        calls.push_back(std::move(call));
        return m_Running;
    }

    bool m_Running;
};

// Puts back the bridge that was installed before the test, so that a RecordingBridge does not stay
// in place for later tests.
class ShellBridgeTest : public testing::Test {
protected:
    ShellBridgeTest() : m_Before(App::GetShellBridge()) {}
    ~ShellBridgeTest() override { App::InstallShellBridge(m_Before); }

    // Every call as the game makes it; whether the posted call ran, and what was logged.
    static std::pair<bool, std::string> CallEach()
    {
        bool ran = false;
        // The capture ends before the check below, because a failure message printed while it is
        // active would land in the captured text.
        testing::internal::CaptureStdout();
        bool const posted = App::PostToShellMainThread([&ran] { ran = true; });
        App::SendPendingAchievements();
        App::SendICloudData({{"k", "v"}});
        App::ShowError("lost");
        App::ShowFatalError("gone");
        App::PlayMovie("intro.m4v");
        App::PromptYesNo("Quit?", "Really");
        App::SetIdleTimerEnabled(false);
        std::string const logged = testing::internal::GetCapturedStdout();
        // Holds with and without a shell: a call reported as posted has already run, and a refused
        // one never does.
        EXPECT_EQ(posted, ran);
        return {ran, logged};
    }

private:
    std::shared_ptr<App::IShellBridge> m_Before;
};

} // namespace

TEST_F(ShellBridgeTest, EveryCallReachesTheInstalledBridgeAndARunningShellLogsNothing)
{
    auto const bridge = std::make_shared<RecordingBridge>(true);
    App::InstallShellBridge(bridge);
    auto const [ran, logged] = CallEach();
    EXPECT_TRUE(ran);
    EXPECT_EQ(logged, "");
    // One entry for each call in CallEach, in the order made there.
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"post", "achievements", "cloud:k=v", "error:lost", "fatal:gone",
                                                       "movie:intro.m4v", "prompt:Quit?/Really", "idle:off"}));
}

TEST_F(ShellBridgeTest, WithNoShellToServeThemErrorsAndPromptsAreLoggedAndNothingIsPosted)
{
    // Only three of the eight calls leave a line: both kinds of error, with the same "Error: "
    // prefix, and the prompt. The achievements, cloud data, movie and idle timer calls pass
    // silently.
    std::string const expected = "Error: lost\nError: gone\nPrompt requested: Quit?: Really\n";
    App::InstallShellBridge(nullptr);
    auto const [ranWithout, loggedWithout] = CallEach();
    EXPECT_FALSE(ranWithout);
    EXPECT_EQ(loggedWithout, expected);

    // A bridge that is installed but refuses must give the same output as having none. Unlike the
    // null case, it can also show that it was consulted: all eight calls are recorded although
    // none was served.
    auto const stopped = std::make_shared<RecordingBridge>(false);
    App::InstallShellBridge(stopped);
    auto const [ranStopped, loggedStopped] = CallEach();
    EXPECT_FALSE(ranStopped);
    EXPECT_EQ(loggedStopped, expected);
    EXPECT_EQ(stopped->calls.size(), 8u) << "the bridge was asked first";
}
