#pragma once

#include "shell/app/FrameThrottle.h"
#include "shell/app/ShellLifecycleListener.h"
#include "shell/view/GameViewport.h"
#include "shell/movie/Movie.h"
#include "shell/movie/MoviePlayback.h"
#include "shell/app/ShellEngine.h"
#include "util/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

class GLView;
class MainThreadQueue;

// One touch change as the main thread hands it over. Position in pixels,
// origin upper left, y downward.
struct TouchEvent {
    // CancelAll cancels every pointer; the other fields then carry nothing.
    // Input scripts store the first three by their numbers.
    enum class Kind : std::int32_t { Began = 0, Moved = 1, Ended = 2, Cancelled = 3, CancelAll = 4 };
    void* touch = nullptr;
    Kind type = Kind::Began;
    double x = 0.0;
    double y = 0.0;
    double timestamp = 0.0;
};

// A key, a controller button or a controller axis, as the engine's keyboard
// and joystick inputs name them.
struct DeviceEvent {
    enum class Kind { KeyDown, KeyUp, ButtonDown, ButtonUp, AxisMoved };
    Kind kind = Kind::KeyDown;
    std::uint32_t joystick = 0;
    std::uint32_t code = 0;
    float value = 0.0f;

    bool operator==(DeviceEvent const&) const = default;
};

// The input one frame took from the queue, in queue order per kind, and the
// prompt answers it took (the game hears no before yes).
struct FrameInput {
    std::vector<TouchEvent> touches;
    std::vector<DeviceEvent> devices;
    bool promptNo = false;
    bool promptYes = false;
};

// What the game thread hands the engine at start.
struct ShellStartInfo {
    std::string platform;
    std::string bundlePath;
    std::string documentsPath;
    // Headless runs: the frame clock reads stepped frames times the step
    // length, so real deltas repeat from run to run.
    bool steppedClock = false;
};

// Calls the game thread makes at fixed points of its frame. `frame` counts
// the frames that advanced one step before this one (0 for the first).
struct FrameHooks {
    // Start of every pass, before the queue is taken: may queue input for
    // this frame or end the run (AppDelegate::EndRun).
    std::function<void(std::uint64_t frame)> beforeFrame;
    // The input a pass took, before it reaches the engine.
    std::function<void(std::uint64_t frame, FrameInput const& input)> inputTaken;
    // A stepped frame was drawn and is about to be presented; the view is
    // locked and its context current.
    std::function<void(std::uint64_t frame)> afterRender;
    // That frame was presented and is not known to have missed the screen:
    // a picture the display refused is not counted as played.
    std::function<void(std::uint64_t frame)> shown;
    // The engine is shut down and the game thread is about to end.
    std::function<void()> ended;
};

// The application shell's centre. The main thread turns the platform's events
// into flags and queued records (the run-info block, under one recursive
// mutex) and starts or stops the frame clock; the game thread owns the engine
// and the GL context and takes the whole block once per frame.
class AppDelegate {
public:
    using EngineFactory = std::function<std::unique_ptr<ShellEngine>()>;

    AppDelegate(GLView& view, EngineFactory createEngine, ShellStartInfo startInfo, FrameHooks hooks = {});
    // Ends the game thread as a quit would if it still runs.
    ~AppDelegate();
    AppDelegate(AppDelegate const&) = delete;
    AppDelegate& operator=(AppDelegate const&) = delete;

    // How movies are opened (before Launch). Without one every movie is
    // reported unplayable and completes at once.
    void SetMovieFactory(MovieFactory factory) { m_MoviePlayback.SetFactory(std::move(factory)); }

    // Main thread: the services of a run. The lifecycle calls tell the
    // listener of each change, and while they wait for the game thread they
    // keep the main-thread queue's waiters released, so a frame that waits
    // for the queue cannot hold them up. Null and an empty listener detach.
    void AttachServices(MainThreadQueue* mainThread, ShellLifecycleListener listener);

    // Starts the game thread and opens its start gate. The engine is made on
    // the game thread after this returns; the shell starts inactive and paused.
    void Launch();

    // Lifecycle, main thread. Each but termination then waits until the game
    // thread has run a frame that saw the change.
    void ApplicationWillResignActive();
    void ApplicationDidBecomeActive();
    void ApplicationDidEnterBackground();
    // Quit: ends the run, lets the game thread shut the engine down and waits
    // for it. Returns the exit status (0, or 1 after an error in a frame).
    int ApplicationWillTerminate();
    void HandleOpenURL(std::string const& url);

    // The conditions that decide whether the frame clock runs.
    void Activate();
    void Deactivate();
    void WindowDidBecomeKey(bool isMainWindow);
    void SetGLViewTop(bool onTop);
    void SetPlayingMovie(bool playing);

    // Main thread: plays the movie full screen. The game pauses and hears
    // nothing of touches until it has ended; then the frame loop reports its
    // completion once. A click, key or button press that a frame takes while
    // the movie plays skips it. Ignored while a movie plays or after
    // termination.
    void PlayMovie(std::string const& path);
    bool IsPlayingMovie() const { return m_PlayingMovie; }

    // A frame clock tick lasting frameDuration seconds; ignored while the
    // clock is stopped.
    void Update(double frameDuration);
    // Main thread: the window lost its picture (exposed after a window over
    // it closed, say). While the clock is stopped the game thread makes one
    // pass that draws the game as it stands and shows it, stepping nothing
    // and counting no frame; a running clock's next frame draws it anyway.
    // Nothing while a movie plays. Does not wait.
    void RedrawPicture();

    // Producers, any thread but the game thread's engine calls.
    void OnTouchEvent(TouchEvent const& event);
    void OnDeviceEvent(DeviceEvent const& event);
    void OnAccelerationEvent(ZEngine::AccelerationEvent const& event);
    void OnPromptAnswer(bool yes);
    // More input for the next pass, queued by queuePiece a piece at a time
    // (a script's frame, say): the pass calls it after handing the game what
    // it took, hands the game what it queued, and so on until it returns
    // false, all before its update. So a frame of any number of events holds
    // one piece in the queue at a time. Feeds run in the order given; what
    // queuePiece uses must outlive that pass.
    void FeedInput(std::function<bool()> queuePiece);
    // The prompt bridge: leaves the prompt's texts for the main thread and
    // runs post (which posts the prompt) while still holding the run-info
    // mutex, so the main thread reads the texts of this prompt or a later one.
    void LeavePromptTexts(std::string const& title, std::string const& message, std::function<void()> const& post);
    // The texts last left, title then message.
    std::pair<std::string, std::string> GetPromptTexts() const;
    void OnMovieComplete();
    void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs);

    // Drops the run flag: the next pass shuts the game down. Callable from a
    // beforeFrame hook to end the run before that pass.
    void EndRun();

    bool IsPaused() const;
    bool IsActive() const;
    // Whether the run flag is down: the run ends at the next pass. Any thread.
    bool IsRunEnding() const;
    bool IsFrameClockRunning() const { return !IsPaused(); }
    float GetDtPerFrame() const { return m_DtPerFrame.load(); }
    void SetHardFramerateLimit(bool on) { m_HardFramerateLimit = on; }
    FrameThrottle& GetFrameThrottle() { return m_Throttle; }

    bool HasGameThreadEnded() const;
    // Waits up to timeout for the game thread to end; true when it has.
    bool WaitForGameThreadEnd(std::chrono::milliseconds timeout);
    int GetExitStatus() const { return m_ExitStatus.load(); }
    // The errors that stopped the game thread, each as it was printed, in
    // the order they came; none after a clean end.
    std::vector<std::string> GetFailures() const;
    // After the game thread ended: what became of the game's progress (not
    // kept when no game ran).
    ProgressOutcome GetProgressOutcome() const;

private:
    struct RunInfo;

    void ResolvePaused();
    void Resume();
    void Pause();
    void WaitForGameLoop(std::int32_t n);

    void MainLoop();
    void StartEngine(ShellEngine& engine);
    // The view has a new framebuffer: the game's screen is fitted to it.
    void LayOutGame(ShellEngine& engine);
    // The game's band in the view's framebuffer, where it lies in the window.
    GameViewport FitViewToGame();
    void RunFrames(ShellEngine& engine, bool& wasActive);
    RunInfo TakeRunInfo();
    // Game thread: what a frame took while a movie plays; a press skips the
    // movie and is taken out of the input, as are the touches it hides.
    void SkipMovieWith(FrameInput& input);
    // Game thread: the input a pass took, then what its feeds queue.
    void DeliverAllInput(ShellEngine& engine, RunInfo& taken);
    // Runs the pass's feeds until one queues a piece, and takes that piece
    // as the pass's input; false once they have all run out.
    bool TakeFedPiece(RunInfo& taken);
    void DeliverInput(ShellEngine& engine, RunInfo const& taken) const;
    void DeliverAnswers(ShellEngine& engine, RunInfo& taken) const;
    void DeliverLeftovers(ShellEngine& engine, RunInfo& taken);
    // Game thread: a drawn frame, stepped or not, to the screen.
    void PresentFrame(bool stepped);
    std::int64_t NowMicroseconds() const;
    void FailFrame(char const* where, std::exception const* error);
    // Game thread: the movie's completion for the frame loop.
    void EndMovie();
    void FinishGameThread();

    GLView& m_View;
    EngineFactory m_CreateEngine;
    ShellStartInfo const m_StartInfo;
    FrameHooks const m_Hooks;
    ZUtil::Thread m_GameThread;

    // Written by the frame clock, read by the game thread without the lock.
    std::atomic<float> m_DtPerFrame{1.0f / 60.0f};
    std::atomic<bool> m_HardFramerateLimit{true};
    FrameThrottle m_Throttle;

    // The run-info block.
    mutable std::recursive_mutex m_RunInfoMutex;
    bool m_RunMainLoop = true;
    bool m_Active = false;
    bool m_Paused = true;
    bool m_MainWindowKey = false;
    bool m_GLViewTop = false;
    // Read without the lock by IsPlayingMovie on any thread.
    std::atomic<bool> m_PlayingMovie{false};
    FrameInput m_Input;
    std::vector<ZEngine::AccelerationEvent> m_AccelerationEvents;
    std::vector<std::function<bool()>> m_InputFeeds;
    bool m_PromptYes = false;
    bool m_PromptNo = false;
    std::string m_UrlPromptTitle;
    std::string m_UrlPromptMessage;
    bool m_MovieComplete = false;
    bool m_RedrawAsked = false;
    std::vector<std::pair<std::string, std::string>> m_PendingICloudReceive;
    std::string m_LaunchURL;
    std::string m_MoviePath; // accepted, not yet opened by the game thread
    std::uint64_t m_PassCount = 0;      // passes that took the block
    std::uint64_t m_MovieFirstPass = 0; // the first that may open the movie

    MoviePlayback m_MoviePlayback;

    // Main thread only.
    MainThreadQueue* m_MainThread = nullptr;
    ShellLifecycleListener m_Lifecycle;

    // Game thread only.
    std::uint64_t m_SteppedFrames = 0;
    GameViewport m_GameViewport; // where the game draws in the framebuffer
    std::chrono::steady_clock::time_point const m_ClockStart = std::chrono::steady_clock::now();

    std::atomic<int> m_ExitStatus{0};
    ProgressOutcome m_Progress; // under m_EndMutex
    std::vector<std::string> m_Failures; // under m_EndMutex
    mutable std::mutex m_EndMutex;
    std::condition_variable m_EndCondition;
    bool m_GameThreadEnded = false;
};

} // namespace App
