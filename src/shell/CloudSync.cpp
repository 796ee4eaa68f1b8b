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
    CloudSync* self = this;
    s_Current.compare_exchange_strong(self, nullptr);
    m_Shell.AttachCloudStore(nullptr);
}

CloudSync* CloudSync::Get() { return s_Current; }

void CloudSync::Start()
{
    m_Shell.StartICloud();
    m_NextPoll = std::chrono::steady_clock::now() + PollInterval;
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
    // Runs at each pass of the main thread's queue and looks only when the
    // interval is over.
    m_MainThread.Post([weak = std::weak_ptr<CloudSync*>(m_Self)] {
        auto const self = weak.lock();
        if (!self) {
            return;
        }
        CloudSync& sync = **self;
        auto const now = std::chrono::steady_clock::now();
        if (now >= sync.m_NextPoll) {
            sync.m_NextPoll = now + PollInterval;
            sync.Poll();
            // Writes that failed are tried again at the same pace.
            if (sync.m_Shell.HasICloudSendQueued()) {
                sync.m_Shell.SendICloudData();
            }
        }
        sync.PostTick();
    });
}

} // namespace App
