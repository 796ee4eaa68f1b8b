#include "shell/CloudSync.h"

#include "shell/AppDelegate.h"
#include "services/MainThreadQueue.h"

namespace App {

std::atomic<CloudSync*> CloudSync::s_Current{nullptr};

CloudSync::CloudSync(std::string const& folder, AppDelegate& shell, MainThreadQueue& mainThread)
    : m_Store(folder)
    , m_Shell(shell)
    , m_MainThread(mainThread)
    , m_Self(std::make_shared<CloudSync*>(this))
{
    // No folder, no cloud: sends are then dropped and nothing is received.
    if (!folder.empty()) {
        m_Shell.AttachCloudStore(&m_Store);
    }
    s_Current = this;
}

CloudSync::~CloudSync()
{
    m_MainThread.CancelDelayed(m_Self.get());
    CloudSync* self = this;
    s_Current.compare_exchange_strong(self, nullptr);
    m_Shell.AttachCloudStore(nullptr);
}

CloudSync* CloudSync::Get() { return s_Current; }

void CloudSync::Start()
{
    m_Shell.StartICloud();
    PostTick();
}

void CloudSync::Poll()
{
    std::vector<std::string> const changed = m_Store.TakeExternalChanges();
    if (!changed.empty()) {
        m_Shell.OnICloudDataChanged(changed);
    }
}

void CloudSync::Send(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    m_Shell.QueueICloudSend(pairs);
    m_MainThread.Post([weak = std::weak_ptr<CloudSync*>(m_Self)] {
        if (auto const self = weak.lock()) {
            (*self)->m_Shell.SendICloudData();
        }
    });
}

void CloudSync::PostTick()
{
    // A delayed call, not one re-posted at every pass: between looks the
    // main thread has nothing to do and sleeps.
    m_MainThread.PostAfter(PollInterval, m_Self.get(), [weak = std::weak_ptr<CloudSync*>(m_Self)] {
        auto const self = weak.lock();
        if (!self) {
            return;
        }
        CloudSync& sync = **self;
        sync.Poll();
        // Writes that failed are tried again at the same pace.
        if (sync.m_Shell.HasICloudSendQueued()) {
            sync.m_Shell.SendICloudData();
        }
        sync.PostTick();
    });
}

} // namespace App
