#pragma once

#include "shell/CloudStore.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace App {

class AppDelegate;
class MainThreadQueue;

// Connects the shell to its cloud folder for the life of a run: attaches the
// store to the application delegate, looks for other writers' changes on the
// main thread's queue every PollInterval (a delayed call), and carries the game's sends to the
// main thread. Made and used on the main thread, apart from Get and Send.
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
    // Any thread: queues the pairs in the delegate and posts the write to
    // the main thread.
    void Send(std::vector<std::pair<std::string, std::string>> const& pairs);

private:
    void PostTick();

    CloudStore m_Store;
    AppDelegate& m_Shell;
    MainThreadQueue& m_MainThread;
    // Posted calls hold it weakly: a call that runs after the end does nothing.
    std::shared_ptr<CloudSync*> m_Self;

    static std::atomic<CloudSync*> s_Current;
};

} // namespace App
