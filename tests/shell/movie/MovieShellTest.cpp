// Movies in the shell's frame loop, with a scripted movie in place of the
// FFmpeg player: how a movie takes the screen, what it does to touches and
// keys, and how its end reaches the game.
#include "shell/ShellFakes.h"

#include "shell/app/AppDelegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using App::DeviceEvent;
using App::TouchEvent;
using ShellTest::CallLog;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr char const* PausedUpdate = "Update steps=0 real=0 step=0.0166667";

// Plays for a set number of frames, logging each and its own end.
class ScriptedMovie final : public App::Movie {
public:
    ScriptedMovie(CallLog& log, int frames) : m_Log(log), m_FramesLeft(frames) {}
    ~ScriptedMovie() override { m_Log.Add("MovieGone"); }

    bool Show(double seconds, int width, int height) override
    {
        m_Log.Add("MovieFrame " + std::to_string(width) + "x" + std::to_string(height));
        s_Seconds.push_back(seconds);
        return --m_FramesLeft > 0;
    }

    static inline std::vector<double> s_Seconds;

private:
    CallLog& m_Log;
    int m_FramesLeft;
};

TouchEvent Began()
{
    TouchEvent touch;
    touch.touch = reinterpret_cast<void*>(std::uintptr_t{3});
    touch.type = TouchEvent::Kind::Began;
    return touch;
}

DeviceEvent Device(DeviceEvent::Kind kind)
{
    DeviceEvent event;
    event.kind = kind;
    event.code = 32;
    return event;
}

std::size_t CountOf(std::vector<std::string> const& calls, std::string const& call)
{
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

class MovieShellTest : public ShellTest::ShellFixture {
protected:
    MovieShellTest() { ScriptedMovie::s_Seconds.clear(); }

    // A launched shell that is active but paused (its window is not key), so
    // its game frames run only when handed out and show what a movie hides.
    void LaunchWithMovies(int movieFrames, App::FrameHooks hooks = {})
    {
        Create(std::move(hooks));
        m_Shell->SetMovieFactory([this, movieFrames](std::string const& path, int width,
                                                     int height) -> std::unique_ptr<App::Movie> {
            m_Log.Add("Open " + path + " " + std::to_string(width) + "x" + std::to_string(height));
            if (path == "missing.mp4") {
                throw std::runtime_error(path + " cannot be opened: No such file or directory");
            }
            return std::make_unique<ScriptedMovie>(m_Log, movieFrames);
        });
        RunPasses(2, [&] { m_Shell->Launch(); }); // the engine made, then the first frame
        RunPasses(2, [&] { m_Shell->ApplicationDidBecomeActive(); });
        m_Log.Take();
    }

    // Plays a movie and waits for the two game frames that come first.
    void Play(std::string const& path) { RunPasses(2, [&] { m_Shell->PlayMovie(path); }); }

    // The frame clock ticks once; the pass it allows is over on return.
    void Tick() { RunPasses(1, [&] { m_Shell->Update(1.0 / 60.0); }); }
};

TEST_F(MovieShellTest, AMovieTakesTheScreenFromThePausedGameAndItsEndReachesTheGameOnce)
{
    LaunchWithMovies(3);
    Play("intro.mp4");
    EXPECT_TRUE(m_Shell->IsPlayingMovie());
    // Two game frames see the cancelled pointers and the pause first.
    auto calls = m_Log.Take();
    EXPECT_EQ(calls.front(), "CancelAll");
    EXPECT_EQ(CountOf(calls, "Render"), 2u);

    m_Shell->PlayMovie("other.mp4"); // one movie at a time: ignored
    Tick();
    Tick();
    EXPECT_THAT(m_Log.Take(), ElementsAre("Open intro.mp4 960x640", "MovieFrame 960x640", "Present", "MovieFrame 960x640",
                                          "Present"));
    Tick();
    EXPECT_THAT(m_Log.Take(), ElementsAre("MovieFrame 960x640", "MovieGone", "Present"));
    EXPECT_FALSE(m_Shell->IsPlayingMovie());
    ASSERT_EQ(ScriptedMovie::s_Seconds.size(), 3u);
    EXPECT_EQ(ScriptedMovie::s_Seconds[0], 0.0);
    EXPECT_TRUE(std::is_sorted(ScriptedMovie::s_Seconds.begin(), ScriptedMovie::s_Seconds.end()));

    // The game gets the frame again, and hears of the end once.
    m_Shell->WindowDidBecomeKey(true);
    m_Shell->SetGLViewTop(true); // the clock runs freely now
    RunPasses(3, [] {});
    m_Shell->WindowDidBecomeKey(false);
    calls = m_Log.Take();
    EXPECT_EQ(CountOf(calls, "MovieComplete"), 1u);
    EXPECT_EQ(calls.front(), "MovieComplete");
    EXPECT_GE(CountOf(calls, "Render"), 3u);
    EXPECT_EQ(CountOf(calls, "MovieFrame 960x640"), 0u);
}

TEST_F(MovieShellTest, AClickOrAKeyOrButtonPressSkipsTheMovieAndReachesNoOneElse)
{
    // A recording sees the press in the pass that ends the movie, so its
    // replay skips in the same frame.
    App::FrameHooks hooks;
    hooks.inputTaken = [this](std::uint64_t, App::FrameInput const& input) {
        auto const touchPress = [](TouchEvent const& t) { return t.type == TouchEvent::Kind::Began; };
        auto const devicePress = [](DeviceEvent const& d) {
            return d.kind == DeviceEvent::Kind::KeyDown || d.kind == DeviceEvent::Kind::ButtonDown;
        };
        if (std::any_of(input.touches.begin(), input.touches.end(), touchPress) ||
            std::any_of(input.devices.begin(), input.devices.end(), devicePress)) {
            m_Log.Add("Taken press");
        }
    };
    struct Case {
        char const* name;
        std::function<void(App::AppDelegate&)> press;
    };
    for (Case const& c : {Case{"click", [](App::AppDelegate& s) { s.OnTouchEvent(Began()); }},
                          Case{"key", [](App::AppDelegate& s) { s.OnDeviceEvent(Device(DeviceEvent::Kind::KeyDown)); }},
                          Case{"button",
                               [](App::AppDelegate& s) { s.OnDeviceEvent(Device(DeviceEvent::Kind::ButtonDown)); }}}) {
        SCOPED_TRACE(c.name);
        LaunchWithMovies(1000, hooks);
        Play("intro.mp4");
        Tick();
        m_Log.Take();
        c.press(*m_Shell);
        m_Shell->OnDeviceEvent(Device(DeviceEvent::Kind::KeyUp)); // a release still reaches the game
        Tick();
        // The pass that ends the movie draws the game again; the next one
        // tells the game. No press reached it.
        EXPECT_THAT(m_Log.Take(),
                    ElementsAre("Taken press", "KeyUp 32", "MovieGone", PausedUpdate, "Render", "Present"));
        EXPECT_FALSE(m_Shell->IsPlayingMovie());
        StepFrame();
        EXPECT_THAT(m_Log.Take(), ElementsAre("MovieComplete", PausedUpdate, "Render", "Present"));
        EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
        m_Shell.reset();
    }
}

TEST_F(MovieShellTest, AMovieThatCannotBeOpenedLogsALineAndCompletesAtOnce)
{
    LaunchWithMovies(3);
    Play("missing.mp4");
    m_Log.Take();
    testing::internal::CaptureStdout();
    Tick();
    std::string const output = testing::internal::GetCapturedStdout();
    EXPECT_THAT(output, HasSubstr("missing.mp4 cannot be opened"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
    EXPECT_FALSE(m_Shell->IsPlayingMovie());
    StepFrame();
    auto const calls = m_Log.Take();
    EXPECT_EQ(calls.front(), "Open missing.mp4 960x640");
    EXPECT_EQ(CountOf(calls, "MovieComplete"), 1u);

    // The next movie plays as usual.
    Play("intro.mp4");
    Tick();
    EXPECT_THAT(m_Log.Take(), testing::Contains("MovieFrame 960x640"));
}

TEST_F(MovieShellTest, QuittingDuringAMovieFreesItBeforeTheEngineShutsDownAndLaterRequestsAreIgnored)
{
    LaunchWithMovies(1000);
    Play("intro.mp4");
    Tick();
    m_Log.Take();
    EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
    auto const calls = m_Log.Take();
    auto const gone = std::find(calls.begin(), calls.end(), "MovieGone");
    auto const shutdown = std::find(calls.begin(), calls.end(), "Shutdown");
    ASSERT_NE(gone, calls.end());
    EXPECT_LT(gone, shutdown);
    EXPECT_EQ(CountOf(calls, "MovieComplete"), 0u);

    m_Shell->PlayMovie("late.mp4"); // a request posted just before the quit
    EXPECT_TRUE(m_Log.Take().empty());
}

// Its one frame is the last: before ending it waits until the quit has let
// the game thread run freely, so the quit falls in exactly the frame in
// which the movie ends.
class LastFrameMovie final : public App::Movie {
public:
    LastFrameMovie(App::FrameThrottle& throttle, std::atomic<bool>& showing) : m_Throttle(throttle), m_Showing(showing) {}

    bool Show(double, int, int) override
    {
        m_Showing = true;
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Throttle.GetCounter() != -1 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    App::FrameThrottle& m_Throttle;
    std::atomic<bool>& m_Showing;
};

TEST_F(MovieShellTest, AQuitInTheFrameInWhichTheMovieEndsStillShutsTheGameDown)
{
    std::atomic<bool> showing{false};
    Create();
    m_Shell->SetMovieFactory([&](std::string const&, int, int) -> std::unique_ptr<App::Movie> {
        return std::make_unique<LastFrameMovie>(m_Shell->GetFrameThrottle(), showing);
    });
    RunPasses(2, [&] { m_Shell->Launch(); });
    RunPasses(2, [&] { m_Shell->ApplicationDidBecomeActive(); });
    Play("intro.mp4");
    m_Shell->Update(1.0 / 60.0); // the frame that shows the movie's last picture
    while (!showing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    auto quit = std::async(std::launch::async, [&] { return m_Shell->ApplicationWillTerminate(); });
    bool const ended = m_Shell->WaitForGameThreadEnd(std::chrono::seconds(10));
    if (!ended) {
        m_Shell->GetFrameThrottle().Tick(); // let the stuck game thread go, so the test can end
    }
    EXPECT_TRUE(ended) << "the game thread waits for a frame clock that has stopped";
    EXPECT_EQ(quit.get(), 0);
    EXPECT_EQ(CountOf(m_Log.Take(), "Shutdown"), 1u);
}

} // namespace
