/*
 * Carries the game's calls to the running shell's alerts, idle timer, achievements and movie
 * player. One installed ShellServiceSet sits in a shared slot. Most bridge calls fetch it and post
 * their work to the main-thread queue with a weak reference, so work that comes up after the set
 * is gone does nothing. Alert answers and lifecycle events return through weak references too,
 * which requires the set to be owned by a shared_ptr. Once WillTerminate has run, prompts and
 * errors no longer open boxes.
 */
#include "shell/ShellServiceSet.h"

#include "shell/gameservice/AchievementReporter.h"
#include "shell/alerts/Alerts.h"
#include "shell/app/AppDelegate.h"
#include "shell/cloud/CloudSync.h"
#include "shell/window/IdleTimer.h"
#include "shell/gameservice/LocalGameService.h"
#include "services/MainThreadQueue.h"
#include "util/Log.h"
#include "util/SharedSlot.h"

namespace App {

namespace {

ZUtil::SharedSlot<ShellServiceSet> g_Services;

// Posts fn(services) to the main thread, holding the services weakly.
template <typename Fn>
bool PostToServices(Fn fn)
{
    std::shared_ptr<ShellServiceSet> const services = GetShellServices();
    if (!services) {
        return false;
    }
    // The queued call must not keep the set alive, nor reach a set installed later: it is bound to
    // the one found now. Locking it when the call runs keeps that set alive until fn returns.
    std::weak_ptr<ShellServiceSet> weak = services;
    services->GetMainThread().Post([weak, fn = std::move(fn)] {
        if (std::shared_ptr<ShellServiceSet> const live = weak.lock()) {
            fn(*live);
        }
    });
    // True means queued, not done: if the set is destroyed before the queue reaches the call, fn
    // is dropped without notice.
    return true;
}

} // namespace

void InstallShellServices(std::shared_ptr<ShellServiceSet> services) { g_Services.Set(std::move(services)); }

std::shared_ptr<ShellServiceSet> GetShellServices() { return g_Services.Get(); }

namespace {

// The game's calls of ShellServices.h, served by the running shell's services.
class ShellBridge final : public IShellBridge {
public:
    bool PostToMainThread(std::function<void()> call) override
    {
        // The call makes no use of the services, yet shares their lifetime: it is refused when
        // none are installed and skipped when they are gone by its turn.
        return PostToServices([call = std::move(call)](ShellServiceSet&) { call(); });
    }

    void SendPendingAchievements() override
    {
        PostToServices([](ShellServiceSet& services) { services.SendPendingAchievements(); });
    }

    void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        // Without a cloud (tests of game code, tools) the pairs are dropped unsent.
        if (CloudSync* const cloud = CloudSync::Get()) {
            // Runs at once on the caller's thread, unlike the calls that go through the queue, and
            // needs no installed services.
            cloud->Send(pairs);
        }
    }

    bool ShowError(std::string const& message) override
    {
        // The message is captured by copy, since the caller's string may be gone when the main
        // thread gets to it.
        return PostToServices([message](ShellServiceSet& services) { services.ShowError(message); });
    }

    bool ShowFatalError(std::string const& message) override
    {
        return PostToServices([message](ShellServiceSet& services) { services.ShowFatalError(message); });
    }

    void PlayMovie(std::string const& path) override
    {
        PostToServices([path](ShellServiceSet& services) { services.GetShell().PlayMovie(path); });
    }

    bool PromptYesNo(std::string const& title, std::string const& message) override
    {
        std::shared_ptr<ShellServiceSet> const services = GetShellServices();
        if (!services) {
            return false;
        }
        // The texts are left with the shell rather than carried in the posted call;
        // ShellServiceSet::PromptYesNo reads them back with GetPromptTexts. The true returned
        // below says they were handed over, and doesn't reflect whether the inner post succeeded.
        services->GetShell().LeavePromptTexts(title, message, [&] {
            PostToServices([](ShellServiceSet& live) { live.PromptYesNo(); });
        });
        return true;
    }

    void SetIdleTimerEnabled(bool enabled) override
    {
        PostToServices([enabled](ShellServiceSet& services) { services.SetIdleTimerEnabled(enabled); });
    }
};

} // namespace

std::shared_ptr<IShellBridge> MakeShellBridge() { return std::make_shared<ShellBridge>(); }

ShellServiceSet::ShellServiceSet(MainThreadQueue& mainThread, AppDelegate& shell, std::unique_ptr<AlertPresenter> alerts,
                                 std::unique_ptr<IdleTimer> idleTimer, std::shared_ptr<AchievementReporter> achievements)
    : m_MainThread(mainThread)
    , m_Shell(shell)
    , m_Alerts(std::move(alerts))
    , m_IdleTimer(std::move(idleTimer))
    , m_Achievements(std::move(achievements))
{
}

ShellServiceSet::~ShellServiceSet() = default;

void ShellServiceSet::Answer(bool yes) { m_Shell.OnPromptAnswer(yes); }

// The weak pointer is empty if no shared_ptr owns this object, and the answer would then be lost.
std::function<void(bool)> ShellServiceSet::AnswerHandler()
{
    // The alert may outlive the services (it is answered on a later pass).
    std::weak_ptr<ShellServiceSet> weak = weak_from_this();
    return [weak](bool yes) {
        if (auto const self = weak.lock()) {
            self->Answer(yes);
        }
    };
}

void ShellServiceSet::PromptYesNo()
{
    // After termination the prompt is dropped without an answer: OnPromptAnswer is not called for
    // it.
    if (m_Terminated) {
        return;
    }
    auto const [title, message] = m_Shell.GetPromptTexts();
    m_Alerts->AskYesNo(title, message, AnswerHandler());
}

void ShellServiceSet::ShowError(std::string const& message)
{
    if (m_Terminated) {
        return;
    }
    // Dismissing an error box takes the same path as a yes/no answer, so the shell gets
    // OnPromptAnswer for it as well.
    m_Alerts->ShowError(message, AnswerHandler());
}

void ShellServiceSet::ShowFatalError(std::string const& message)
{
    if (m_Terminated) {
        // The run ended before its error reached the main thread (its last
        // frame met it): no box for a game that is gone, but the run failed
        // all the same, and says why, as a box's error is said.
        ZUtil::Log("Error: " + message);
        // No box will be dismissed to set this, so it is set here directly.
        m_StoppedByError = true;
        return;
    }
    // The game that would hear the answer ends: dismissing only stops it.
    std::weak_ptr<ShellServiceSet> weak = weak_from_this();
    // The flag is set when the box is dismissed, not when it is shown, and whichever answer comes
    // back counts the same.
    m_Alerts->ShowError(message, [weak](bool) {
        if (auto const self = weak.lock()) {
            self->m_StoppedByError = true;
        }
    });
}

void ShellServiceSet::SetIdleTimerEnabled(bool enabled) { m_IdleTimer->SetIdleTimerEnabled(enabled); }

void ShellServiceSet::SendPendingAchievements() { m_Achievements->SendPendingAchievements(); }

void ShellServiceSet::DidBecomeActive()
{
    // Counterpart of DidEnterBackground, which takes the reporter offline. An activation that
    // finds it still online leaves the sign-in alone.
    if (!m_Achievements->IsOnline()) {
        m_Achievements->Reauthenticate();
    }
}

void ShellServiceSet::DidEnterBackground() { m_Achievements->GoOffline(); }

void ShellServiceSet::WillTerminate()
{
    // Nothing here clears this again, so alerts still waiting in the queue see it when they run.
    m_Terminated = true;
    m_Achievements->GoOffline();
}

ShellLifecycleListener ShellServiceSet::MakeLifecycleListener()
{
    std::weak_ptr<ShellServiceSet> weak = weak_from_this();
    // Wraps a member function so that each event locks the set anew; the listener may then outlive
    // the set, and late events do nothing.
    auto const forward = [weak](void (ShellServiceSet::*call)()) {
        return [weak, call] {
            if (auto const self = weak.lock()) {
                (self.get()->*call)();
            }
        };
    };
    // The order matters: the three callables have the same type, so swapping two would still
    // compile and send events to the wrong method.
    return {forward(&ShellServiceSet::DidBecomeActive), forward(&ShellServiceSet::DidEnterBackground),
            forward(&ShellServiceSet::WillTerminate)};
}

// The set is returned without being installed: bridge calls find it only after
// InstallShellServices has been given it.
std::shared_ptr<ShellServiceSet> MakeShellServices(MainThreadQueue& mainThread, AppDelegate& shell,
                                                   std::unique_ptr<AlertPresenter> alerts,
                                                   std::function<void(bool)> applyIdle,
                                                   std::string const& documentsPath)
{
    // Without a documents folder there is nowhere to keep the player's file:
    // the service is unavailable and everything stays pending.
    std::unique_ptr<LocalGameService> service;
    if (!documentsPath.empty()) {
        service = std::make_unique<LocalGameService>(mainThread, LocalGameService::FolderIn(documentsPath),
                                                     LocalGameService::PlayerFromEnvironment());
    }
    auto achievements = std::make_shared<AchievementReporter>(mainThread, std::move(service));
    // The reporter is copied in, not moved, because the sign-in below still uses the local
    // pointer.
    auto services = std::make_shared<ShellServiceSet>(mainThread, shell, std::move(alerts),
                                                      std::make_unique<IdleTimer>(std::move(applyIdle)), achievements);
    achievements->AuthenticateLocalPlayer();
    return services;
}

} // namespace App
