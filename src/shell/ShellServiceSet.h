#pragma once

#include "services/ShellServices.h"
#include "shell/app/ShellLifecycleListener.h"

#include <functional>
#include <memory>
#include <string>

namespace App {

class AchievementReporter;
class AlertPresenter;
class AppDelegate;
class IdleTimer;
class MainThreadQueue;

// The services of a running shell, which the bridges of ShellServices.h reach. The shell
// makes one, installs it, and uninstalls and drops it before the objects it
// names go; work posted for it holds it weakly, so a prompt or a report still
// queued when the program quits is dropped rather than run against a shell
// that is gone. The operations run on the main thread.
class ShellServiceSet : public std::enable_shared_from_this<ShellServiceSet> {
public:
    ShellServiceSet(MainThreadQueue& mainThread, AppDelegate& shell, std::unique_ptr<AlertPresenter> alerts,
                    std::unique_ptr<IdleTimer> idleTimer, std::shared_ptr<AchievementReporter> achievements);
    ~ShellServiceSet();
    ShellServiceSet(ShellServiceSet const&) = delete;
    ShellServiceSet& operator=(ShellServiceSet const&) = delete;

    MainThreadQueue& GetMainThread() const { return m_MainThread; }
    AppDelegate& GetShell() const { return m_Shell; }
    IdleTimer& GetIdleTimer() const { return *m_IdleTimer; }
    AlertPresenter& GetAlerts() const { return *m_Alerts; }
    AchievementReporter& GetAchievements() const { return *m_Achievements; }

    // Shows the prompt whose texts the bridge left in the shell.
    void PromptYesNo();
    void ShowError(std::string const& message);
    // An error the game cannot go on after; once it is dismissed
    // IsStoppedByError answers true and the shell ends the run with status 1.
    // After termination it is printed instead of shown, and stops the run
    // at once: the run that met it failed, however it ended.
    void ShowFatalError(std::string const& message);
    bool IsStoppedByError() const { return m_StoppedByError; }
    void SetIdleTimerEnabled(bool enabled);
    void SendPendingAchievements();

    // The shell's lifecycle, as the delegate tells it once the run attached
    // these services to it. After termination no alert is shown any more:
    // the game that would hear the answer is gone.
    void DidBecomeActive();
    void DidEnterBackground();
    void WillTerminate();
    // What the delegate calls for the three, holding the services weakly.
    ShellLifecycleListener MakeLifecycleListener();

private:
    void Answer(bool yes);
    std::function<void(bool)> AnswerHandler();

    bool m_Terminated = false;
    bool m_StoppedByError = false;

    MainThreadQueue& m_MainThread;
    AppDelegate& m_Shell;
    std::unique_ptr<AlertPresenter> m_Alerts;
    std::unique_ptr<IdleTimer> m_IdleTimer;
    std::shared_ptr<AchievementReporter> m_Achievements;
};

// The services the bridges use; null uninstalls.
void InstallShellServices(std::shared_ptr<ShellServiceSet> services);
std::shared_ptr<ShellServiceSet> GetShellServices();

// The bridge that carries the game's calls of ShellServices.h to the
// installed services (and to the cloud sync that runs); installed once at start.
std::shared_ptr<IShellBridge> MakeShellBridge();

// The services of a shell run: the alerts given, the idle timer applying its
// decisions through applyIdle (empty: recorded only) and the local
// achievements service in the documents folder, signed in at once.
std::shared_ptr<ShellServiceSet> MakeShellServices(MainThreadQueue& mainThread, AppDelegate& shell,
                                                   std::unique_ptr<AlertPresenter> alerts,
                                                   std::function<void(bool)> applyIdle,
                                                   std::string const& documentsPath);

} // namespace App
