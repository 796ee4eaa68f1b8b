#pragma once

#include "shell/cloud/CloudStore.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

class AppDelegate;
class MainThreadQueue;

// Connects the shell to its cloud folder for the life of a run: hands what
// the store holds and what other writers change to the application delegate
// for the game's next frame, looks for those changes on the main thread's
// queue every PollInterval (a delayed call), and keeps the game's sends
// queued until the main thread writes them. Made and used on the main thread,
// apart from Get, Send, QueueSend and HasSendQueued.
class CloudSync {
public:
    static constexpr std::chrono::milliseconds PollInterval{500};

    // Becomes the process's cloud until it is destroyed. The folder must
    // exist; an empty one means the run has no cloud.
    CloudSync(std::string const& folder, AppDelegate& shell, MainThreadQueue& mainThread);
    ~CloudSync();
    CloudSync(CloudSync const&) = delete;
    CloudSync& operator=(CloudSync const&) = delete;

    // The cloud of the running application, or null.
    static CloudSync* Get();
    CloudStore& GetStore() { return m_Store; }

    // The initial pull, then polling from the main thread's queue.
    void Start();
    // One look for changes by other writers now.
    void Poll();
    // Any thread: queues the pairs and posts the write to the main thread.
    void Send(std::vector<std::pair<std::string, std::string>> const& pairs);

    // The steps of the above. Without a folder the cloud is unavailable:
    // nothing is received and queued pairs are dropped unsent.
    // The initial pull: every string value the store holds reaches the game.
    void Pull();
    // Writes the queued pairs whose value differs from the store's, then
    // synchronizes once if anything was written. A pair whose file could not
    // be written (a full disk, say) stays queued for the next call.
    void WriteQueued();
    // Any thread: queues pairs for the next WriteQueued.
    void QueueSend(std::vector<std::pair<std::string, std::string>> const& pairs);
    // Any thread: whether pairs wait for WriteQueued.
    bool HasSendQueued() const;

private:
    // Another writer changed these keys: their string values reach the game.
    void ReceiveChanges(std::vector<std::string> const& changedKeys);
    void PostTick();

    CloudStore m_Store;
    bool const m_Available;
    AppDelegate& m_Shell;
    MainThreadQueue& m_MainThread;
    mutable std::mutex m_SendMutex;
    std::vector<std::pair<std::string, std::string>> m_PendingSend;
    // Posted calls hold it weakly: a call that runs after the end does nothing.
    std::shared_ptr<CloudSync*> m_Self;

    static std::atomic<CloudSync*> s_Current;
};

} // namespace App
