#include "shell/Shell.h"

#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "game/level/LevelTask.h"
#include "game/ui/QuitRequest.h"
#include "shell/alerts/Alerts.h"
#include "shell/files/AtomicFile.h"
#include "shell/files/LeftTemporaryFiles.h"
#include "shell/gameservice/LocalGameService.h"
#include "audio/AudioSession.h"
#include "shell/cloud/CloudSync.h"
#include "shell/window/ContentScale.h"
#include "shell/window/GameWindow.h"
#include "shell/app/DeviceInfo.h"
#include "shell/view/GLView.h"
#include "shell/headless/HeadlessGLView.h"
#include "shell/window/IdleTimer.h"
#include "shell/script/InputScript.h"
#include "shell/window/MainThreadDisplayProvider.h"
#include "services/MainThreadQueue.h"
#include "shell/movie/MoviePlayer.h"
#include "services/PlatformBridges.h"
#include "shell/files/PngWriter.h"
#include "shell/signals/QuitSignal.h"
#include "shell/window/SDLDisplayProvider.h"
#include "shell/window/SDLInput.h"
#include "shell/ShellServiceSet.h"
#include "shell/window/WindowFit.h"
#include "shell/window/WindowForeground.h"
#include "shell/window/WindowSystem.h"
#include "shell/window/WindowVideo.h"

#include <SDL.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

namespace App {

namespace {

using Clock = std::chrono::steady_clock;

// The level seed of a headless run that names none.
constexpr std::uint32_t HeadlessSeed = 1;

// Prints the message and hands it back.
std::string Printed(std::string const& message)
{
    ZUtil::Log(message);
    return message;
}

std::string ScreenshotPath(std::string const& dir, std::uint64_t frameNumber)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
    return dir + "/" + name;
}

// What a run does at the game thread's frame points: the frame limit, the
// script, screenshots, the recording and the frame counter.
class RunFrameHooks {
public:
    RunFrameHooks(ShellOptions const& options, InputScript const* script, GLView& view)
        : m_Options(options)
        , m_Script(script)
        , m_View(view)
    {
    }

    void SetShell(AppDelegate& shell) { m_Shell = &shell; }
    // Headless: each frame first waits for the main thread to handle what
    // was posted to it before.
    void WaitForMainThreadEachFrame(MainThreadQueue& mainThread) { m_MainThread = &mainThread; }
    // Headless: the script's prompt lines are checked against the prompts
    // these alerts have opened.
    void CountPromptsOf(ScriptedAlertPresenter const& alerts) { m_Prompts = &alerts; }

    FrameHooks Make()
    {
        FrameHooks hooks;
        hooks.beforeFrame = [this](std::uint64_t frame) { BeforeFrame(frame); };
        hooks.afterRender = [this](std::uint64_t frame) { AfterRender(frame); };
        hooks.shown = [this](std::uint64_t /*frame*/) { Shown(); };
        if (!m_Options.recordPath.empty()) {
            hooks.inputTaken = [this](std::uint64_t frame, FrameInput const& input) {
                std::lock_guard lock(m_RecordMutex);
                for (ScriptEvent const& event : InputScript::FromFrameInput(frame, input)) {
                    m_Recorded.Add(event);
                }
            };
        }
        return hooks;
    }

    // Window runs: whether the window can be seen now, as the main thread
    // last found. A frame presented while it cannot was never shown.
    void SetWindowSeen(bool seen) { m_WindowSeen = seen; }

    std::uint64_t GetFramesDrawn() const { return m_FramesDrawn.load(); }
    std::uint64_t GetScreenshots() const { return m_Screenshots.load(); }

    // Writes the recording; when it cannot, what it printed to say why.
    std::optional<std::string> WriteRecording() const
    {
        if (m_Options.recordPath.empty()) {
            return std::nullopt;
        }
        std::lock_guard lock(m_RecordMutex);
        // It ends where the run ended: a replay of it ends there too.
        InputScript recorded = m_Recorded;
        recorded.SetEnd(m_FramesStepped.load());
        std::ostringstream out;
        recorded.Write(out, SeedComment());
        // Checked at start too; what stands there now may have changed since.
        struct stat standing {};
        std::optional<std::string> why;
        if (::lstat(m_Options.recordPath.c_str(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
            why = "it is no longer a regular file";
        } else {
            // Whole or not at all: an earlier file there stays until the new one is complete.
            why = ReplaceFileAtomically(m_Options.recordPath, out.str());
        }
        if (why) {
            return Printed("The input recording could not be written to " + ZUtil::ShortenedPath(m_Options.recordPath) +
                           ": " + *why);
        }
        ZUtil::Log("Input recorded to " + ZUtil::ShortenedPath(m_Options.recordPath) + " (" +
                   std::to_string(recorded.GetEventCount()) + " events).");
        return std::nullopt;
    }

private:
    // What a replay of the recording needs to play as it was played.
    static std::string SeedComment()
    {
        std::optional<std::uint32_t> const seed = LevelTask::GetFixedRandomSeed();
        if (!seed) {
            return {};
        }
        std::string const n = std::to_string(*seed);
        return "Recorded with level seed " + n + ": replay it with --seed " + n + ".";
    }

    // The run ends at --frames, or where its script ends when no --frames is given.
    bool IsLastFrame(std::uint64_t frame) const
    {
        std::optional<std::uint64_t> const end = m_Options.frames || m_Script == nullptr ? m_Options.frames
                                                                                          : m_Script->GetEnd();
        return end && frame >= *end;
    }

    void BeforeFrame(std::uint64_t frame)
    {
        m_FramesStepped = frame;
        if (m_MainThread != nullptr) {
            m_MainThread->WaitForPostedCalls();
        }
        if (IsLastFrame(frame)) {
            m_Shell->EndRun();
            return;
        }
        // Paused passes (before and after a movie) repeat a frame number: its
        // scripted input is queued once.
        if (m_Script != nullptr && frame != m_LastQueued) {
            std::optional<std::size_t> opened;
            if (m_Prompts != nullptr) {
                opened = m_Prompts->GetPromptsShown();
            }
            m_Script->QueueFrame(frame, *m_Shell, opened);
            m_LastQueued = frame;
        }
    }

    // A screenshot is given up once the run is ending: at the largest
    // window size one takes seconds, which the quit would wait for.
    void AfterRender(std::uint64_t frame)
    {
        m_FramesStepped = frame + 1;
        std::uint64_t const interval = m_Options.screenshotInterval;
        auto const goOn = [this] { return !m_Shell->IsRunEnding(); };
        if (interval != 0 && (frame + 1) % interval == 0 && goOn()) {
            int width = 0;
            int height = 0;
            m_View.GetSize(&width, &height);
            if (WritePngUnlessStopped(ScreenshotPath(m_Options.screenshotDir, frame + 1), width, height,
                                      m_View.ReadPixels(), goOn)) {
                ++m_Screenshots;
                NoteFramesForDisplayLoss(m_FramesDrawn.load(), m_Screenshots.load());
            }
        }
    }

    // Only a frame the display took, in a window that can be seen, counts as
    // drawn: one whose picture it refused, or that went to a window never
    // mapped or minimised, was never seen.
    void Shown()
    {
        if (!m_WindowSeen) {
            return;
        }
        ++m_FramesDrawn;
        NoteFramesForDisplayLoss(m_FramesDrawn.load(), m_Screenshots.load());
    }

    ShellOptions const& m_Options;
    InputScript const* m_Script;
    GLView& m_View;
    AppDelegate* m_Shell = nullptr;
    MainThreadQueue* m_MainThread = nullptr;
    ScriptedAlertPresenter const* m_Prompts = nullptr;
    std::uint64_t m_LastQueued = ~std::uint64_t{0};
    std::atomic<bool> m_WindowSeen{true};
    std::atomic<std::uint64_t> m_FramesDrawn{0};
    std::atomic<std::uint64_t> m_Screenshots{0};
    std::atomic<std::uint64_t> m_FramesStepped{0}; // the game thread's, as it last told
    mutable std::mutex m_RecordMutex;
    InputScript m_Recorded;
};

// Prints the frames drawn in each second when asked to.
class FpsReport {
public:
    FpsReport(bool on, RunFrameHooks const& hooks) : m_On(on), m_Hooks(hooks) {}

    void Poll()
    {
        auto const now = Clock::now();
        if (!m_On || now - m_Last < std::chrono::seconds(1)) {
            return;
        }
        std::uint64_t const drawn = m_Hooks.GetFramesDrawn();
        ZUtil::Log("fps: " + std::to_string(drawn - m_LastDrawn));
        m_Last = now;
        m_LastDrawn = drawn;
    }

private:
    bool m_On;
    RunFrameHooks const& m_Hooks;
    Clock::time_point m_Last = Clock::now();
    std::uint64_t m_LastDrawn = 0;
};

ShellStartInfo StartInfo(ShellOptions const& options, bool headless)
{
    ShellStartInfo info;
    info.platform = DeviceInfo::Platform();
    info.bundlePath = options.bundlePath;
    info.documentsPath = options.documentsPath;
    info.steppedClock = headless;
    return info;
}

// The bridges reach these services for the length of a run, and the shell
// tells them of its lifecycle.
class InstalledServices {
public:
    InstalledServices(AppDelegate& shell, std::shared_ptr<ShellServiceSet> services)
        : m_Shell(shell)
        , m_Services(std::move(services))
    {
        InstallShellServices(m_Services);
        m_Shell.AttachServices(&m_Services->GetMainThread(), m_Services->MakeLifecycleListener());
    }
    ~InstalledServices()
    {
        m_Shell.AttachServices(nullptr, {});
        InstallShellServices(nullptr);
    }
    InstalledServices(InstalledServices const&) = delete;
    InstalledServices& operator=(InstalledServices const&) = delete;

    // Main loop: the screensaver follows whether the game is active.
    void Poll(AppDelegate const& shell) { m_Services->GetIdleTimer().SetActive(shell.IsActive()); }
    // An error the game cannot go on after was shown and dismissed.
    bool IsStoppedByError() const { return m_Services->IsStoppedByError(); }
    AlertPresenter& GetAlerts() const { return m_Services->GetAlerts(); }

private:
    AppDelegate& m_Shell;
    std::shared_ptr<ShellServiceSet> m_Services;
};

// Runs what was posted to the main thread. An error there (a busy or full
// database while an answer is recorded, say) ends the run as an error in a
// frame does: the game shuts down, its progress is committed and the exit
// status is 1; what was printed to say so is returned.
std::optional<std::string> RunMainThreadCalls(MainThreadQueue& mainThread)
{
    try {
        mainThread.RunPending();
        return std::nullopt;
    } catch (std::exception const& error) {
        return Printed("The game stopped after an error on the main thread: " + ZUtil::ReasonOf(error));
    } catch (...) {
        return Printed("The game stopped after an error on the main thread: an unknown exception");
    }
}

// A URL the program was started with reaches the game in its first frame.
void HandLaunchUrl(ShellOptions const& options, AppDelegate& shell)
{
    if (!options.launchURL.empty()) {
        shell.HandleOpenURL(options.launchURL);
    }
}

std::string Frames(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

// Whether the progress is on disk: only what was committed is known to be.
std::string ProgressNote(ShellOptions const& options, ProgressOutcome const& progress)
{
    return progress.kept ? "progress kept in " + ZUtil::ShortenedPath(options.documentsPath) + "."
                         : "progress not kept: " + progress.whyNot + ".";
}

// The closing line of a run: its last, saying how it ended and whether its
// progress is on disk.
void Summarise(ShellOptions const& options, bool headless, std::uint64_t framesDrawn, std::uint64_t screenshots,
               int status, ProgressOutcome const& progress)
{
    std::string line = std::string(headless ? "Headless run" : "Window run") + " of " +
                       ZUtil::ShortenedPath(options.bundlePath) + " ended after " + Frames(framesDrawn) +
                       " (exit status " + std::to_string(status) + ")";
    if (!options.screenshotDir.empty()) {
        line += "; " + Frames(screenshots) + " written to " + ZUtil::ShortenedPath(options.screenshotDir);
    }
    ZUtil::Log(line + "; " + ProgressNote(options, progress));
    NoteRunClosed(status);
}

// Quits: the game shuts down and commits its progress, what it posted last
// runs, the recording is written. The errors that ended the run or came with
// the quit, each as printed, are added to errors (after those already there).
// An error the game cannot go on after fails the run wherever it was met:
// shown in a box the quit closed, or posted before the game's thread ended
// (in a run's last frame, which --frames may make its first). Returns the
// exit status.
int Quit(AppDelegate& shell, MainThreadQueue& mainThread, InstalledServices const& services,
         RunFrameHooks const& runHooks, bool failed, std::vector<std::string>& errors)
{
    int const status = shell.ApplicationWillTerminate();
    std::vector<std::string> const stopped = shell.GetFailures();
    errors.insert(errors.end(), stopped.begin(), stopped.end());
    for (std::optional<std::string> const& error : {RunMainThreadCalls(mainThread), runHooks.WriteRecording()}) {
        if (error) {
            errors.push_back(*error);
        }
    }
    failed = failed || services.IsStoppedByError();
    return failed || !errors.empty() ? std::max(status, 1) : status;
}

int RunHeadless(ShellOptions const& options, InputScript const* script,
                AppDelegate::EngineFactory const& createEngine)
{
    std::unique_ptr<HeadlessGLView> view;
    try {
        view = std::make_unique<HeadlessGLView>(options.width, options.height);
    } catch (std::exception const& error) {
        ZUtil::Log(std::string("No off-screen OpenGL context: ") + ZUtil::MessageOf(error));
        return 1;
    }
    MainThreadQueue mainThread;
    AudioSession audioSession(mainThread, false);
    RunFrameHooks runHooks(options, script, *view);
    ShellStartInfo const startInfo = StartInfo(options, true);
    AppDelegate shell(*view, createEngine, startInfo, runHooks.Make());
    runHooks.SetShell(shell);
    auto alerts = std::make_unique<ScriptedAlertPresenter>(script);
    runHooks.CountPromptsOf(*alerts);
    InstalledServices services(shell, MakeShellServices(mainThread, shell, std::move(alerts), {}, options.documentsPath));
    CloudSync cloud(options.cloudPath, shell, mainThread);
    shell.SetMovieFactory(MoviePlayer::Factory(startInfo.steppedClock));
    FpsReport fps(options.showFps, runHooks);
    App::ClearQuitRequest();

    // One window that is always key and on top: activity alone decides.
    shell.WindowDidBecomeKey(true);
    shell.SetGLViewTop(true);
    runHooks.WaitForMainThreadEachFrame(mainThread);
    cloud.Start(); // the initial pull reaches the first frame
    HandLaunchUrl(options, shell);
    // Active before the game thread starts, so the activation below hands it
    // exactly two frames (0 and 1) and no free run, however the threads'
    // timing falls; the free run starts once the main loop runs, and frame 2
    // waits for what was posted before it.
    shell.Activate();
    shell.Launch();
    shell.ApplicationDidBecomeActive();
    shell.GetFrameThrottle().NotifyFrameThrottle();
    bool failed = false;
    std::vector<std::string> errors;
    while (!shell.HasGameThreadEnded()) {
        mainThread.WaitForCalls(std::chrono::milliseconds(10));
        if (std::optional<std::string> error = RunMainThreadCalls(mainThread)) {
            errors.push_back(std::move(*error));
            break;
        }
        services.Poll(shell);
        fps.Poll();
        if (services.IsStoppedByError()) {
            failed = true;
            break;
        }
        // The game's quit button asks as a signal does.
        if (IsQuitSignalled() || App::IsQuitRequested()) {
            break;
        }
    }
    cloud.Poll(); // what other games wrote just now is merged and committed with the quit
    mainThread.ReleaseWaiters(true); // quitting waits for the game thread
    int const status = Quit(shell, mainThread, services, runHooks, failed, errors);
    Summarise(options, true, runHooks.GetFramesDrawn(), runHooks.GetScreenshots(), status, shell.GetProgressOutcome());
    return status;
}

// Shows an error that ends a window run in a box and waits until the box is
// dismissed or the program is asked to quit (which closes it). An error
// printed as it happened is not printed again; it may have a title of its
// own, and paragraphs (one that was not printed has one).
void ShowEndingError(SDLAlertPresenter& alerts, std::vector<std::string> const& paragraphs, bool printed,
                     std::string const& title = "Error")
{
    bool dismissed = false;
    auto const onAnswer = [&dismissed](bool) { dismissed = true; };
    if (printed) {
        alerts.ShowPrintedError(title, paragraphs, onAnswer);
    } else {
        alerts.ShowError(paragraphs.front(), onAnswer);
    }
    bool const hasEvents = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    bool closed = false;
    while (!dismissed && !closed && !IsQuitSignalled()) {
        SDL_Event event;
        if (!hasEvents) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (SDL_WaitEventTimeout(&event, 20)) {
            do {
                closed = closed || event.type == SDL_QUIT;
            } while (SDL_PollEvent(&event));
        }
        alerts.Poll();
    }
    alerts.CloseAll();
}

// Shows an error that ends the run before the game started, as ShowEndingError does.
void ShowStartError(std::vector<std::string> const& paragraphs, bool printed, std::string const& title = "Error")
{
    SDLAlertPresenter alerts({SDLAlertPresenter::BoxProgram()});
    ShowEndingError(alerts, paragraphs, printed, title);
}

// A window run that cannot start says why in a box too, with exit status 1.
int FailWindowStart(std::string const& message)
{
    ShowStartError({message}, false);
    return 1;
}

std::string Capitalised(std::string text)
{
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// The window's display provider serves the game for as long as the window
// lives: the game falls back to the fake one when it goes.
struct InstalledDisplayProvider {
    explicit InstalledDisplayProvider(std::shared_ptr<IDisplayProvider> provider)
    {
        InstallDisplayProvider(std::move(provider));
    }
    ~InstalledDisplayProvider() { InstallDisplayProvider(nullptr); }
    InstalledDisplayProvider(InstalledDisplayProvider const&) = delete;
    InstalledDisplayProvider& operator=(InstalledDisplayProvider const&) = delete;
};

// The SDL library, ended after the window.
struct SDLWindow {
    ~SDLWindow()
    {
        // The process is ending on the display's loss, from another thread:
        // nothing may wait on the dead connection meanwhile.
        if (IsDisplayLost()) {
            return;
        }
        SDL_Quit();
    }
};

// The closing line of a window run, said as it ends: after the window and
// SDL have closed, so that what closing them meets (an X error) is said
// before it.
class ClosingLineAtTheEnd {
public:
    ~ClosingLineAtTheEnd()
    {
        if (m_Say) {
            m_Say();
        }
    }
    void Set(std::function<void()> say) { m_Say = std::move(say); }

private:
    std::function<void()> m_Say;
};

int RunWindow(ShellOptions const& options, InputScript const* script, std::unique_ptr<GameWindow> opened,
              AppDelegate::EngineFactory const& createEngine)
{
    ClosingLineAtTheEnd closing;
    SDLWindow sdl;
    std::unique_ptr<GameWindow> const window = std::move(opened); // closed before SDL ends
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        return FailWindowStart(std::string("SDL could not start: ") + SDL_GetError());
    }
    std::unique_ptr<WindowLossWatch> const lossWatch = WatchWindowLoss(window->Get());
    SDLGLView* const view = &window->GetView();
    WindowSize const size = window->GetSize();
    int pixelsWide = 0;
    SDL_GL_GetDrawableSize(window->Get(), &pixelsWide, nullptr);
    ScreenFacts facts;
    facts.scale = static_cast<double>(pixelsWide) / size.width;
    facts.shorterSidePoints = std::min(size.width, size.height);
    facts.machineName = GetMachineName();
    float const scale = GetContentScale(facts);

    MainThreadQueue mainThread;
    // Window changes run on the main thread; the view then drops its
    // framebuffer and the game thread, finding a new one of another size,
    // has the game lay itself out again.
    auto const sdlDisplay = std::make_shared<SDLDisplayProvider>(
        window->Get(), [view](int /*width*/, int /*height*/) { view->LayoutSubviews(); });
    InstalledDisplayProvider display(std::make_shared<MainThreadDisplayProvider>(sdlDisplay, mainThread));
    AudioSession audioSession(mainThread, false);
    SDLInputTranslator input(scale);
    WindowForeground foreground(window->Get());
    RunFrameHooks runHooks(options, script, *view);
    runHooks.SetWindowSeen(foreground.IsSeen());
    ShellStartInfo const startInfo = StartInfo(options, false);
    AppDelegate shell(*view, createEngine, startInfo, runHooks.Make());
    runHooks.SetShell(shell);
    auto boxes = std::make_unique<SDLAlertPresenter>(std::vector<std::string>{SDLAlertPresenter::BoxProgram()});
    SDLAlertPresenter& alerts = *boxes;
    InstalledServices services(shell, MakeShellServices(mainThread, shell, std::move(boxes), IdleTimer::SDLScreenSaver(),
                                                 options.documentsPath));
    CloudSync cloud(options.cloudPath, shell, mainThread);
    shell.SetMovieFactory(MoviePlayer::Factory(startInfo.steppedClock));
    FpsReport fps(options.showFps, runHooks);

    shell.WindowDidBecomeKey(true);
    shell.SetGLViewTop(true);
    cloud.Start(); // the initial pull reaches the first frame
    HandLaunchUrl(options, shell);
    LeaveDisplayLossToTheGame(); // from here on there is a game to quit
    shell.Launch();
    // The game plays once its window can be seen: a window manager may map
    // it later, or never.
    foreground.Settle(shell, Clock::now());
    runHooks.SetWindowSeen(foreground.IsSeen());

    // The frame clock: a 60 Hz tick on the main thread.
    auto const period = std::chrono::microseconds(16667);
    auto nextTick = Clock::now() + period;
    App::ClearQuitRequest();
    bool gameWindowKey = true;
    bool quit = false;
    bool failed = false;
    std::vector<std::string> errors;
    while (!quit && !shell.HasGameThreadEnded()) {
        auto const wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<std::int64_t>(wait.count(), 1)))) {
            do {
                foreground.Note(event);
                if (event.type == SDL_QUIT) {
                    quit = true;
                } else if (event.type == SDL_WINDOWEVENT) {
                    input.Translate(event, shell); // a held touch is cancelled before the game pauses
                    // Resized from outside (a tiling window manager, say) as
                    // by the options: the game lays itself out at the new size.
                    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        view->LayoutSubviews();
                    }
                } else {
                    input.Translate(event, shell);
                }
            } while (SDL_PollEvent(&event));
        }
        window->KeepShowing(Clock::now());
        foreground.Settle(shell, Clock::now());
        runHooks.SetWindowSeen(foreground.IsSeen());
        if (std::optional<std::string> error = RunMainThreadCalls(mainThread)) {
            errors.push_back(std::move(*error));
            break;
        }
        alerts.Poll();
        // An alert on screen is a window of its own that takes the keyboard:
        // the game pauses meanwhile, as it does when another window is key.
        if (alerts.IsOpen() == gameWindowKey) {
            gameWindowKey = !gameWindowKey;
            shell.WindowDidBecomeKey(gameWindowKey);
        }
        services.Poll(shell);
        fps.Poll();
        failed = services.IsStoppedByError();
        // The game's quit button, a quit signal and the window destroyed from
        // outside close the window as the window's own close does. (The
        // display going away ends the process where it is met.)
        quit = quit || failed || App::IsQuitRequested() || IsQuitSignalled() || WindowDestroyedFromOutside();
        auto const now = Clock::now();
        if (now >= nextTick) {
            shell.Update(1.0 / 60.0);
            nextTick = now - nextTick > period ? now + period : nextTick + period;
        }
    }
    NoteWindowRunClosing();
    // A quit closes the alert on screen: its answer is "No", which the game
    // hears before it shuts down.
    alerts.CloseAll();
    cloud.Poll(); // what other games wrote just now is merged and committed with the quit
    int const status = Quit(shell, mainThread, services, runHooks, failed, errors);
    ProgressOutcome const progress = shell.GetProgressOutcome();
    if (!errors.empty()) {
        // What ended the game, and what became of its progress, is shown
        // where the player looks: a game started from a launcher has no
        // terminal to print it on. (An error shown in a box already, before
        // it ended the game, is not among these.)
        window->Hide();
        // Each error was printed as it happened, and the closing line says what became of the progress.
        std::vector<std::string> paragraphs = errors;
        paragraphs.push_back(Capitalised(ProgressNote(options, progress)));
        ShowEndingError(alerts, paragraphs, true);
    }
    closing.Set([&options, frames = runHooks.GetFramesDrawn(), shots = runHooks.GetScreenshots(), status, progress] {
        Summarise(options, false, frames, shots, status, progress);
    });
    return status;
}

bool RunsHeadless(ShellOptions const& options) { return options.headless || !HasDisplay(); }

// From the first contact with the display its loss ends the run at once,
// from the thread that met it; until the launch there is nothing to save.
void EndRunOnDisplayLossBeforeLaunch(ShellOptions const& options)
{
    PrepareDisplayLossEnding(options.bundlePath, options.documentsPath, options.screenshotDir);
}

// Every folder a run writes its own files to: what a writer of an earlier run
// left there as it died (killed, its display lost, the power cut) goes before
// this run writes.
void RemoveWhatDeadWritersLeft(ShellOptions const& options)
{
    std::vector<std::string> folders{options.documentsPath, LocalGameService::FolderIn(options.documentsPath),
                                     options.cloudPath};
    if (!options.screenshotDir.empty()) {
        folders.push_back(options.screenshotDir);
    }
    if (!options.recordPath.empty()) {
        std::filesystem::path const folder = std::filesystem::path(options.recordPath).parent_path();
        folders.push_back(folder.empty() ? "." : folder.string());
    }
    for (std::string const& folder : folders) {
        RemoveLeftTemporaryFiles(folder);
    }
}

// A window run refused for its game folder, printed already, says why in a
// box too, under the game's name: started from a desktop's menu, its output
// goes where no one reads it. Not where the display cannot be reached. The
// box has a program of its own, and this one lets go of the display
// meanwhile: a display that goes away just closes the box.
void ShowGameFolderRefusal(ShellOptions const& options, GameFolderError const& refusal)
{
    if (RunsHeadless(options) || IsQuitSignalled()) {
        return;
    }
    EndRunOnDisplayLossBeforeLaunch(options);
    try {
        WindowVideo const reachable;
    } catch (DisplayUnreachable const&) {
        return;
    }
    ShowStartError(refusal.BoxText(), true, GameTitle);
}

} // namespace

bool HasDisplay()
{
    auto const set = [](char const* name) {
        char const* value = std::getenv(name);
        return value != nullptr && value[0] != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int RunShell(ShellOptions const& options, InputScript const* script, std::unique_ptr<GameWindow> window,
             AppDelegate::EngineFactory const& createEngine)
{
    bool const headless = RunsHeadless(options);
    if (!options.headless && headless) {
        ZUtil::Log("No display (DISPLAY and WAYLAND_DISPLAY are unset): running headless.");
    }
    // Headless runs repeat exactly, so their levels always start from a fixed
    // seed; a window run fixes one when asked to (to replay a recording), and
    // when it records, so that its recording can be replayed: one drawn for
    // the whole run, which the recording names.
    if (options.seed || headless) {
        LevelTask::FixRandomSeed(options.seed.value_or(HeadlessSeed));
    } else if (!options.recordPath.empty()) {
        LevelTask::FixRandomSeed(std::random_device()());
    } else {
        LevelTask::ClearFixedRandomSeed();
    }
    if (headless) {
        return RunHeadless(options, script, createEngine);
    }
    if (!window) {
        throw std::logic_error("a window run needs its window opened");
    }
    return RunWindow(options, script, std::move(window), createEngine);
}

int RunRux(std::vector<std::string> const& arguments, ShellDefaults const& defaults,
           AppDelegate::EngineFactory const& createEngine)
{
    ShellOptions options;
    std::optional<InputScript> script;
    std::optional<WindowVideo> video;
    std::unique_ptr<GameWindow> window; // closed before the video ends
    try {
        options = ParseCommandLine(arguments, defaults);
        if (options.help || options.version) {
            std::cout << (options.help ? CommandLineHelp(defaults) : VersionText()) << std::flush;
            return 0;
        }
        // Everything is checked before any folder is made: a refused run
        // leaves nothing behind.
        CheckPaths(options);
        NoteDocumentsForStuckQuit(ZUtil::ShortenedPath(options.documentsPath));
        if (!options.scriptPath.empty()) {
            script = InputScript::Load(options.scriptPath);
        }
        // A window run opens its window on its display, with the GL context
        // it draws with, before it makes anything: a display that cannot be
        // reached, or drawn on, refuses the run with nothing written.
        if (!RunsHeadless(options)) {
            EndRunOnDisplayLossBeforeLaunch(options);
            video.emplace();
            window = std::make_unique<GameWindow>(GameTitle, OpeningWindow(options));
        }
        // A quit signal that came while the program started quits before the
        // game does: no folder is made, no file written.
        if (IsQuitSignalled()) {
            // Closed before the closing line, which is the run's last.
            NoteWindowRunClosing();
            window.reset();
            video.reset();
            Summarise(options, RunsHeadless(options), 0, 0, 0, {false, "a quit signal came before the game started"});
            return 0;
        }
        MakeFolders(options);
        RemoveWhatDeadWritersLeft(options);
    } catch (GameFolderError const& error) {
        ZUtil::LogError(std::string("rux: ") + ZUtil::MessageOf(error));
        ShowGameFolderRefusal(options, error);
        return 2;
    } catch (std::exception const& error) {
        ZUtil::LogError(std::string("rux: ") + ZUtil::MessageOf(error));
        return 2;
    }
    return RunShell(options, script ? &*script : nullptr, std::move(window), createEngine);
}

} // namespace App
