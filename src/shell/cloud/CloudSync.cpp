#include "shell/cloud/CloudSync.h"

#include "shell/app/AppDelegate.h"
#include "services/MainThreadQueue.h"

#include <map>
#include <optional>

namespace App {

std::atomic<CloudSync*> CloudSync::s_Current{nullptr};

CloudSync::CloudSync(std::string const& folder, AppDelegate& shell, MainThreadQueue& mainThread)
    : m_Store(folder)
    // No folder, no cloud: sends are then dropped and nothing is received.
    , m_Available(!folder.empty())
    , m_Shell(shell)
    , m_MainThread(mainThread)
    , m_Self(std::make_shared<CloudSync*>(this))
{
    s_Current = this;
}

CloudSync::~CloudSync()
{
    m_MainThread.CancelDelayed(m_Self.get());
    CloudSync* self = this;
    s_Current.compare_exchange_strong(self, nullptr);
}

CloudSync* CloudSync::Get() { return s_Current; }

void CloudSync::Start()
{
    Pull();
    PostTick();
}

void CloudSync::Poll()
{
    std::vector<std::string> const changed = m_Store.TakeExternalChanges();
    if (!changed.empty()) {
        ReceiveChanges(changed);
    }
}

void CloudSync::Send(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    QueueSend(pairs);
    m_MainThread.Post([weak = std::weak_ptr<CloudSync*>(m_Self)] {
        if (auto const self = weak.lock()) {
            (*self)->WriteQueued();
        }
    });
}

void CloudSync::Pull()
{
    if (!m_Available) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (CloudValue& value : m_Store.Snapshot()) {
        if (value.IsString()) { // numbers, data and the like do not travel
            pairs.emplace_back(std::move(value.key), std::move(value.value));
        }
    }
    m_Shell.OnICloudDataReceived(pairs);
}

void CloudSync::ReceiveChanges(std::vector<std::string> const& changedKeys)
{
    if (!m_Available) {
        return;
    }
    // Read before the delegate locks, so the game thread never waits on the disk.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::string const& key : changedKeys) {
        if (std::optional<std::string> value = m_Store.StringForKey(key)) {
            pairs.emplace_back(key, std::move(*value));
        }
    }
    m_Shell.OnICloudDataReceived(pairs);
}

void CloudSync::QueueSend(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    std::lock_guard lock(m_SendMutex);
    m_PendingSend.insert(m_PendingSend.end(), pairs.begin(), pairs.end());
}

void CloudSync::WriteQueued()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    {
        std::lock_guard lock(m_SendMutex);
        pairs = std::exchange(m_PendingSend, {});
    }
    if (!m_Available) {
        return;
    }
    // A later pair for a key replaces an earlier one, so a failed write kept
    // for later can never overwrite a newer value.
    std::map<std::string, std::size_t> lastOfKey;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        lastOfKey[pairs[i].first] = i;
    }
    int writes = 0;
    std::vector<std::pair<std::string, std::string>> failed;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto const& [key, value] = pairs[i];
        if (lastOfKey[key] != i || m_Store.StringForKey(key) == value) {
            continue;
        }
        if (m_Store.SetString(key, value)) {
            ++writes;
        } else if (CloudStore::Accepts(key, value)) {
            failed.emplace_back(key, value);
        }
    }
    if (writes >= 1) {
        m_Store.Synchronize();
    }
    if (!failed.empty()) {
        // Tried again before anything queued since, which still wins.
        std::lock_guard lock(m_SendMutex);
        m_PendingSend.insert(m_PendingSend.begin(), failed.begin(), failed.end());
    }
}

bool CloudSync::HasSendQueued() const
{
    std::lock_guard lock(m_SendMutex);
    return !m_PendingSend.empty();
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
        if (sync.HasSendQueued()) {
            sync.WriteQueued();
        }
        sync.PostTick();
    });
}

} // namespace App
