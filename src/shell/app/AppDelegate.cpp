#include "shell/app/AppDelegate.h"

#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/Thread.h"
#include "util/TimeStep.h"
#include "audio/AudioSession.h"
#include "shell/view/GLView.h"
#include "shell/signals/QuitSignal.h"
#include "services/MainThreadQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace App {

namespace {

// Holds the view's lock for a scope, so an exception in a frame lets go of it.
class ViewLock {
public:
    explicit ViewLock(GLView& view) : m_View(view) { m_View.Lock(); }
    ~ViewLock() { m_View.Unlock(); }
    ViewLock(ViewLock const&) = delete;
    ViewLock& operator=(ViewLock const&) = delete;

private:
    GLView& m_View;
};

std::uint64_t TouchId(void* touch) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(touch)); }

} // namespace

// What one pass takes from the run-info block.
struct AppDelegate::RunInfo {
    bool run = true;
    bool paused = true;
    bool active = false;
    bool playingMovie = false;
    bool movieComplete = false;
    bool redraw = false;
    bool promptNo = false;
    bool promptYes = false;
    std::string moviePath;
    FrameInput input;
    std::vector<ZEngine::AccelerationEvent> acceleration;
    std::vector<std::function<bool()>> feeds;
    std::size_t feed = 0; // the feed that runs next
    std::vector<std::pair<std::string, std::string>> cloudPairs;
    std::string launchURL;
};

AppDelegate::AppDelegate(GLView& view, EngineFactory createEngine, ShellStartInfo startInfo, FrameHooks hooks)
    : m_View(view)
    , m_CreateEngine(std::move(createEngine))
    , m_StartInfo(std::move(startInfo))
    , m_Hooks(std::move(hooks))
{
}

AppDelegate::~AppDelegate()
{
    if (m_GameThread.Joinable()) {
        ApplicationWillTerminate();
    }
}

void AppDelegate::AttachServices(MainThreadQueue* mainThread, ShellLifecycleListener listener)
{
    m_MainThread = mainThread;
    m_Lifecycle = std::move(listener);
}

void AppDelegate::Launch()
{
    m_Throttle.CancelFrameThrottle();
    // Each thread the run needs, or none of the game: a limit on threads
    // (ulimit -u, ulimit -v) ends the run with a line naming it.
    std::string made = "the thread that ends a stuck quit";
    try {
        StartQuitWatch();
        made = "the game thread";
        // The system's default stack: the GL's shader compiler runs here.
        m_GameThread = ZUtil::Thread([this] { MainLoop(); }, 0);
    } catch (ZUtil::ThreadRefusedException const& error) {
        ZUtil::Error const refused(made + " cannot be made: " + ZUtil::MessageOf(error));
        FailFrame("starting", &refused);
        FinishGameThread();
        return;
    }
    WaitForGameLoop(1);
}

void AppDelegate::HandleOpenURL(std::string const& url)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_LaunchURL = url;
}

void AppDelegate::ApplicationWillResignActive()
{
    Deactivate();
    WaitForGameLoop(2);
}

void AppDelegate::ApplicationDidBecomeActive()
{
    Activate();
    if (AudioSession* const session = AudioSession::Get()) {
        session->ActivateMusic();
    }
    if (m_Lifecycle.didBecomeActive) {
        m_Lifecycle.didBecomeActive();
    }
    WaitForGameLoop(2);
}

void AppDelegate::ApplicationDidEnterBackground()
{
    if (m_Lifecycle.didEnterBackground) {
        m_Lifecycle.didEnterBackground();
    }
    Deactivate();
    if (AudioSession* const session = AudioSession::Get()) {
        session->DeactivateMusic();
    }
    WaitForGameLoop(2);
}

int AppDelegate::ApplicationWillTerminate()
{
    if (m_Lifecycle.willTerminate) {
        m_Lifecycle.willTerminate();
    }
    {
        std::lock_guard lock(m_RunInfoMutex);
        Deactivate();
        m_RunMainLoop = false;
    }
    // Let the game thread reach the start of its next pass, where it sees the
    // run flag down and shuts the engine down; the databases close with it.
    m_Throttle.Release();
    m_GameThread.Join();
    return m_ExitStatus.load();
}

void AppDelegate::Activate()
{
    std::lock_guard lock(m_RunInfoMutex);
    m_Active = true;
    ResolvePaused();
}

void AppDelegate::Deactivate()
{
    std::lock_guard lock(m_RunInfoMutex);
    m_Active = false;
    ResolvePaused();
}

void AppDelegate::WindowDidBecomeKey(bool isMainWindow)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_MainWindowKey = isMainWindow;
    ResolvePaused();
}

void AppDelegate::SetGLViewTop(bool onTop)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_GLViewTop = onTop;
    ResolvePaused();
}

void AppDelegate::SetPlayingMovie(bool playing)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_PlayingMovie = playing;
    ResolvePaused();
}

void AppDelegate::PlayMovie(std::string const& path)
{
    std::uint64_t firstPass = 0;
    {
        std::lock_guard lock(m_RunInfoMutex);
        if (m_PlayingMovie || !m_RunMainLoop) {
            return; // one movie at a time; none once the game is ending
        }
        // Not before the third pass from here: the first two are the game
        // frames below, however the game thread's passes fall against this
        // thread's wait.
        firstPass = m_PassCount + 3;
    }
    // Queued before the flag is set, so it is not dropped: no pointer stays
    // down while the movie plays.
    TouchEvent cancelAll;
    cancelAll.type = TouchEvent::Kind::CancelAll;
    OnTouchEvent(cancelAll);
    m_MoviePlayback.ClearSkip();
    SetPlayingMovie(true);
    {
        std::lock_guard lock(m_RunInfoMutex);
        m_MoviePath = path;
        m_MovieFirstPass = firstPass;
    }
    // The game thread runs two frames that see the cancelled touches and the
    // pause before the movie takes the screen.
    WaitForGameLoop(2);
    // Movie frames run while the game is paused: by the frame clock's ticks in
    // a window, freely in a headless run, which has no clock.
    if (m_StartInfo.steppedClock) {
        std::lock_guard lock(m_RunInfoMutex);
        m_Throttle.NotifyFrameThrottle();
    }
}

void AppDelegate::ResolvePaused()
{
    std::lock_guard lock(m_RunInfoMutex);
    if (m_Active && m_MainWindowKey && m_GLViewTop && !m_PlayingMovie) {
        Resume();
    } else {
        Pause();
    }
}

void AppDelegate::Resume()
{
    std::lock_guard lock(m_RunInfoMutex);
    if (!m_Paused) {
        return;
    }
    m_Paused = false;
    m_Throttle.NotifyFrameThrottle();
}

void AppDelegate::Pause()
{
    std::lock_guard lock(m_RunInfoMutex);
    if (m_Paused) {
        return;
    }
    m_Paused = true;
    m_Throttle.CancelFrameThrottle();
}

void AppDelegate::Update(double frameDuration)
{
    std::lock_guard lock(m_RunInfoMutex);
    bool const movieFrame = m_PlayingMovie && m_Active;
    if (m_Paused && !movieFrame) {
        return; // a stopped clock does not tick
    }
    m_DtPerFrame = static_cast<float>(frameDuration);
    if (m_HardFramerateLimit || movieFrame) {
        m_Throttle.Tick();
    }
}

void AppDelegate::RedrawPicture()
{
    std::lock_guard lock(m_RunInfoMutex);
    // A movie's pass shows its next frame and counts it: not a redraw.
    if (!m_Paused || m_PlayingMovie || !m_RunMainLoop) {
        return;
    }
    m_RedrawAsked = true;
    m_Throttle.GrantPass();
}

void AppDelegate::WaitForGameLoop(std::int32_t n)
{
    // A headless game thread may be waiting for the main thread's queue; it
    // must not while the main thread waits for it. The frame after the last
    // pass waits again, whoever of the two threads gets there first, so a
    // headless run's frames never depend on their timing.
    // A quit signal ends the wait: the game thread may be stuck (in its start,
    // say), and the quit must go on without it.
    auto const signalled = [] { return IsQuitSignalled(); };
    if (m_MainThread == nullptr) {
        m_Throttle.WaitForGameLoop(n, {}, signalled);
        return;
    }
    MainThreadQueue& mainThread = *m_MainThread;
    bool const released = mainThread.ReleaseWaiters(true);
    m_Throttle.WaitForGameLoop(n, [&mainThread, released] { mainThread.ReleaseWaiters(released); }, signalled);
    mainThread.ReleaseWaiters(released);
}

// Input is queued whether a movie plays or not: the pass that takes it
// decides what a movie does with it (SkipMovieWith), so a recording holds the
// press that skipped a movie in the frame it did, and its replay skips there.
void AppDelegate::OnTouchEvent(TouchEvent const& event)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_Input.touches.push_back(event);
}

void AppDelegate::OnDeviceEvent(DeviceEvent const& event)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_Input.devices.push_back(event);
}

void AppDelegate::OnAccelerationEvent(ZEngine::AccelerationEvent const& event)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_AccelerationEvents.push_back(event);
}

void AppDelegate::OnPromptAnswer(bool yes)
{
    std::lock_guard lock(m_RunInfoMutex);
    (yes ? m_PromptYes : m_PromptNo) = true;
}

void AppDelegate::FeedInput(std::function<bool()> queuePiece)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_InputFeeds.push_back(std::move(queuePiece));
}

void AppDelegate::LeavePromptTexts(std::string const& title, std::string const& message,
                                   std::function<void()> const& post)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_UrlPromptTitle = title;
    m_UrlPromptMessage = message;
    post();
}

std::pair<std::string, std::string> AppDelegate::GetPromptTexts() const
{
    std::lock_guard lock(m_RunInfoMutex);
    return {m_UrlPromptTitle, m_UrlPromptMessage};
}

void AppDelegate::OnMovieComplete()
{
    std::lock_guard lock(m_RunInfoMutex);
    m_MovieComplete = true;
}

void AppDelegate::OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    std::lock_guard lock(m_RunInfoMutex);
    m_PendingICloudReceive.insert(m_PendingICloudReceive.end(), pairs.begin(), pairs.end());
}

void AppDelegate::EndRun()
{
    std::lock_guard lock(m_RunInfoMutex);
    m_RunMainLoop = false;
}

bool AppDelegate::IsPaused() const
{
    std::lock_guard lock(m_RunInfoMutex);
    return m_Paused;
}

bool AppDelegate::IsRunEnding() const
{
    std::lock_guard lock(m_RunInfoMutex);
    return !m_RunMainLoop;
}

bool AppDelegate::IsActive() const
{
    std::lock_guard lock(m_RunInfoMutex);
    return m_Active;
}

bool AppDelegate::HasGameThreadEnded() const
{
    std::lock_guard lock(m_EndMutex);
    return m_GameThreadEnded;
}

ProgressOutcome AppDelegate::GetProgressOutcome() const
{
    std::lock_guard lock(m_EndMutex);
    return m_Progress;
}

std::vector<std::string> AppDelegate::GetFailures() const
{
    std::lock_guard lock(m_EndMutex);
    return m_Failures;
}

bool AppDelegate::WaitForGameThreadEnd(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_EndMutex);
    return m_EndCondition.wait_for(lock, timeout, [this] { return m_GameThreadEnded; });
}

// ---- The game thread ----

void AppDelegate::MainLoop()
{
    m_Throttle.WaitForFrameThrottle(); // the start gate
    std::unique_ptr<ShellEngine> engine;
    bool wasActive = false;
    try {
        {
            ViewLock lock(m_View);
            m_View.SetCurrent();
            engine = m_CreateEngine();
            StartEngine(*engine);
        }
        RunFrames(*engine, wasActive);
    } catch (std::exception const& error) {
        FailFrame("running", &error);
    } catch (...) {
        FailFrame("running", nullptr);
    }
    {
        // A movie still playing at quit is stopped and freed while its GL
        // context and the engine's sound are still there.
        ViewLock lock(m_View);
        m_MoviePlayback.Stop();
    }
    if (engine) {
        try {
            // Every activation notice the listeners had is matched before
            // shutdown.
            if (wasActive) {
                engine->NotifyDeactivated();
            }
            engine->Shutdown();
        } catch (std::exception const& error) {
            FailFrame("shutting down", &error);
        } catch (...) {
            FailFrame("shutting down", nullptr);
        }
        ProgressOutcome progress = engine->GetProgressOutcome();
        {
            std::lock_guard lock(m_EndMutex);
            m_Progress = std::move(progress);
        }
        engine.reset();
    }
    FinishGameThread();
}

void AppDelegate::StartEngine(ShellEngine& engine)
{
    m_View.BindFrameBuffer();
    int width = 0;
    int height = 0;
    m_View.GetSize(&width, &height);
    m_GameViewport = FitViewToGame();
    engine.Init(std::min(width, height) > 360, m_StartInfo.platform, m_StartInfo.bundlePath,
                m_StartInfo.documentsPath, static_cast<float>(m_GameViewport.width),
                static_cast<float>(m_GameViewport.height));
    if (m_GameViewport.x != 0 || m_GameViewport.y != 0) {
        engine.SetViewportOrigin(m_GameViewport.x, m_GameViewport.y);
    }
}

GameViewport AppDelegate::FitViewToGame()
{
    int width = 0;
    int height = 0;
    int left = 0;
    int above = 0;
    m_View.GetSize(&width, &height);
    m_View.GetOrigin(&left, &above);
    return FitGameViewport(width, height, left, above);
}

void AppDelegate::LayOutGame(ShellEngine& engine)
{
    GameViewport const fitted = FitViewToGame();
    if (fitted.x != m_GameViewport.x || fitted.y != m_GameViewport.y) {
        engine.SetViewportOrigin(fitted.x, fitted.y);
    }
    m_GameViewport = fitted;
    engine.ChangeScreenSize(static_cast<float>(fitted.width), static_cast<float>(fitted.height));
}

void AppDelegate::FailFrame(char const* where, std::exception const* error)
{
    std::string const message = std::string("The game stopped after an error while ") + where + ": " +
                                (error != nullptr ? ZUtil::ReasonOf(*error) : "an unknown exception");
    ZUtil::Log(message);
    {
        std::lock_guard lock(m_EndMutex);
        m_Failures.push_back(message);
    }
    m_ExitStatus = 1;
}

void AppDelegate::FinishGameThread()
{
    m_View.ReleaseCurrent();
    m_Throttle.Close();
    {
        std::lock_guard lock(m_EndMutex);
        m_GameThreadEnded = true;
    }
    m_EndCondition.notify_all();
    if (m_Hooks.ended) {
        m_Hooks.ended();
    }
}

std::int64_t AppDelegate::NowMicroseconds() const
{
    if (m_StartInfo.steppedClock) {
        return std::llround(static_cast<double>(m_SteppedFrames) * static_cast<double>(m_DtPerFrame.load()) * 1e6);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_ClockStart)
        .count();
}

AppDelegate::RunInfo AppDelegate::TakeRunInfo()
{
    RunInfo taken;
    std::lock_guard lock(m_RunInfoMutex);
    taken.run = m_RunMainLoop;
    taken.paused = m_Paused;
    taken.active = m_Active;
    taken.playingMovie = m_PlayingMovie;
    taken.movieComplete = std::exchange(m_MovieComplete, false);
    taken.redraw = std::exchange(m_RedrawAsked, false);
    taken.promptNo = std::exchange(m_PromptNo, false);
    taken.promptYes = std::exchange(m_PromptYes, false);
    ++m_PassCount;
    if (m_PassCount >= m_MovieFirstPass) {
        taken.moviePath = std::exchange(m_MoviePath, {});
    }
    taken.input = std::exchange(m_Input, {});
    taken.input.promptNo = taken.promptNo;
    taken.input.promptYes = taken.promptYes;
    taken.acceleration = std::exchange(m_AccelerationEvents, {});
    taken.feeds = std::exchange(m_InputFeeds, {});
    taken.cloudPairs = std::exchange(m_PendingICloudReceive, {});
    taken.launchURL = std::exchange(m_LaunchURL, {});
    return taken;
}

void AppDelegate::RunFrames(ShellEngine& engine, bool& wasActive)
{
    bool firstFrame = true;
    bool wasPaused = true;
    std::int64_t lastFrameTime = NowMicroseconds();
    int framebufferGeneration = m_View.GetFramebufferGeneration();
    for (;;) {
        if (m_Hooks.beforeFrame) {
            m_Hooks.beforeFrame(m_SteppedFrames);
        }
        std::int64_t const now = NowMicroseconds();
        RunInfo taken = TakeRunInfo();
        if (!taken.run) {
            DeliverLeftovers(engine, taken);
            return;
        }
        bool pausedNow = false;
        bool movieEnded = false;
        {
            ViewLock lock(m_View);
            m_View.BindFrameBuffer();
            // A laid-out view has a new framebuffer, perhaps of a new size:
            // the game lays its screens out again before drawing into it.
            if (int const generation = m_View.GetFramebufferGeneration(); generation != framebufferGeneration) {
                framebufferGeneration = generation;
                LayOutGame(engine);
            }
            if (!taken.launchURL.empty()) {
                engine.OpenLaunchURL(taken.launchURL);
            }
            bool const effective = firstFrame || taken.active;
            // Recorded before the notice, so a notice that throws part way is
            // still matched by a deactivation before shutdown.
            bool const wasActiveBefore = std::exchange(wasActive, effective);
            if (!effective && wasActiveBefore) {
                engine.NotifyDeactivated();
            } else if (effective && !wasActiveBefore) {
                engine.NotifyActivated();
            }
            pausedNow = taken.paused && !firstFrame;
            if (!pausedNow && wasPaused) {
                lastFrameTime = now;
            }
            DeliverAllInput(engine, taken);
            DeliverAnswers(engine, taken);
            if (m_MoviePlayback.Show(m_View, taken.moviePath, now, movieEnded)) {
                // A movie frame counts as a drawn frame: screenshots and the
                // frame limit see it, and the stepped clock moves on.
                if (m_Hooks.afterRender) {
                    m_Hooks.afterRender(m_SteppedFrames);
                }
                ++m_SteppedFrames;
                PresentFrame(true);
            } else if (effective) {
                float const dt = m_DtPerFrame.load();
                ZUtil::TimeStep const step =
                    pausedNow ? ZUtil::TimeStep(0, 0.0f, dt)
                              : ZUtil::TimeStep(1, static_cast<float>(now - lastFrameTime) * 1e-6f, dt);
                engine.Update(step);
                engine.Render();
                if (!pausedNow) {
                    if (m_Hooks.afterRender) {
                        m_Hooks.afterRender(m_SteppedFrames);
                    }
                    ++m_SteppedFrames;
                }
                PresentFrame(!pausedNow);
                lastFrameTime = now;
            } else if (taken.redraw) {
                // The game inactive: its scene as it stands, nothing stepped.
                engine.Render();
                PresentFrame(false);
            }
            if (movieEnded) {
                EndMovie();
            }
        }
        m_Throttle.WaitForFrameThrottle();
        firstFrame = false;
        wasPaused = pausedNow;
    }
}

void AppDelegate::PresentFrame(bool stepped)
{
    // A quit came while the frame was drawn: the window closes, and the
    // picture (the largest takes a large part of a second to hand over)
    // would never be seen.
    if (IsRunEnding()) {
        return;
    }
    if (m_View.Present() && stepped && m_Hooks.shown) {
        m_Hooks.shown(m_SteppedFrames - 1);
    }
}

void AppDelegate::EndMovie()
{
    std::lock_guard lock(m_RunInfoMutex);
    m_MovieComplete = true;
    m_PlayingMovie = false;
    // The movie's free run ends with it unless the game resumes.
    if (m_Paused) {
        m_Throttle.CancelFrameThrottle();
    }
    ResolvePaused();
}

void AppDelegate::SkipMovieWith(FrameInput& input)
{
    // A click, key or button press skips the movie and reaches no one else.
    // Releases and cancels still reach the game, so nothing stays held down
    // for it; the other touches belong to the movie's screen.
    bool skip = false;
    std::erase_if(input.devices, [&skip](DeviceEvent const& device) {
        bool const press = device.kind == DeviceEvent::Kind::KeyDown || device.kind == DeviceEvent::Kind::ButtonDown;
        skip = skip || press;
        return press;
    });
    std::erase_if(input.touches, [&skip](TouchEvent const& touch) {
        skip = skip || touch.type == TouchEvent::Kind::Began;
        return touch.type != TouchEvent::Kind::Cancelled && touch.type != TouchEvent::Kind::CancelAll;
    });
    if (skip) {
        m_MoviePlayback.Skip();
    }
}

void AppDelegate::DeliverAllInput(ShellEngine& engine, RunInfo& taken)
{
    do {
        if (m_Hooks.inputTaken) {
            m_Hooks.inputTaken(m_SteppedFrames, taken.input);
        }
        if (taken.playingMovie) {
            SkipMovieWith(taken.input);
        }
        DeliverInput(engine, taken);
    } while (TakeFedPiece(taken));
}

bool AppDelegate::TakeFedPiece(RunInfo& taken)
{
    for (; taken.feed < taken.feeds.size(); ++taken.feed) {
        if (!taken.feeds[taken.feed]()) {
            continue;
        }
        std::lock_guard lock(m_RunInfoMutex);
        taken.input = std::exchange(m_Input, {});
        taken.acceleration = std::exchange(m_AccelerationEvents, {});
        // An answer is a flag the pass hands on once, after all its input.
        taken.input.promptNo = std::exchange(m_PromptNo, false) && !taken.promptNo;
        taken.input.promptYes = std::exchange(m_PromptYes, false) && !taken.promptYes;
        taken.promptNo = taken.promptNo || taken.input.promptNo;
        taken.promptYes = taken.promptYes || taken.input.promptYes;
        return true;
    }
    return false;
}

void AppDelegate::DeliverInput(ShellEngine& engine, RunInfo const& taken) const
{
    for (TouchEvent const& touch : taken.input.touches) {
        auto const id = TouchId(touch.touch);
        auto const x = static_cast<float>(m_GameViewport.WindowToGameX(touch.x));
        auto const y = static_cast<float>(m_GameViewport.WindowToGameY(touch.y));
        auto const time = static_cast<float>(touch.timestamp);
        switch (touch.type) {
        case TouchEvent::Kind::Began: engine.PointerPressed(id, x, y, time); break;
        case TouchEvent::Kind::Moved: engine.PointerMoved(id, x, y, time); break;
        case TouchEvent::Kind::Ended: engine.PointerReleased(id, x, y, time); break;
        case TouchEvent::Kind::Cancelled: engine.PointerCancelled(id, x, y, time); break;
        case TouchEvent::Kind::CancelAll: engine.CancelAllPointers(); break;
        default: break; // not a touch change
        }
    }
    for (DeviceEvent const& device : taken.input.devices) {
        switch (device.kind) {
        case DeviceEvent::Kind::KeyDown: engine.KeyDown(device.code); break;
        case DeviceEvent::Kind::KeyUp: engine.KeyUp(device.code); break;
        case DeviceEvent::Kind::ButtonDown: engine.JoystickButtonDown(device.joystick, device.code); break;
        case DeviceEvent::Kind::ButtonUp: engine.JoystickButtonUp(device.joystick, device.code); break;
        case DeviceEvent::Kind::AxisMoved: engine.JoystickAxisMoved(device.joystick, device.code, device.value); break;
        }
    }
    for (auto const& sample : taken.acceleration) {
        engine.AddAccelerationSample(sample);
    }
}

void AppDelegate::DeliverAnswers(ShellEngine& engine, RunInfo& taken) const
{
    if (taken.movieComplete) {
        engine.OnMovieComplete();
    }
    if (taken.promptNo) {
        engine.OnPromptNo();
    }
    if (taken.promptYes) {
        engine.OnPromptYes();
    }
    if (!taken.cloudPairs.empty()) {
        engine.MergeCloudData(taken.cloudPairs);
    }
}

void AppDelegate::DeliverLeftovers(ShellEngine& engine, RunInfo& taken)
{
    // Answers and received cloud pairs still reach the game, so the shutdown
    // that follows commits them; input for a frame that will not run is
    // dropped, fed pieces too.
    // Cancels are the shell's own (a movie starting, the window losing the
    // pointer), not input that came: a quit while a movie starts leaves one.
    auto const cameAsInput = [](TouchEvent const& touch) {
        return touch.type != TouchEvent::Kind::Cancelled && touch.type != TouchEvent::Kind::CancelAll;
    };
    std::size_t dropped = 0;
    do {
        dropped += static_cast<std::size_t>(
                       std::count_if(taken.input.touches.begin(), taken.input.touches.end(), cameAsInput)) +
                   taken.input.devices.size() + taken.acceleration.size();
    } while (TakeFedPiece(taken));
    if (!taken.launchURL.empty()) {
        engine.OpenLaunchURL(taken.launchURL);
    }
    DeliverAnswers(engine, taken);
    if (dropped != 0) {
        ZUtil::Log("Quit: " + std::to_string(dropped) + (dropped == 1 ? " input event" : " input events") +
                   " arrived too late for a frame.");
    }
}

} // namespace App
