#pragma once

#include <mutex>
#include <string>

namespace App {

class AppDelegate;
class MainThreadQueue;

// Connects the game's movie requests (App::PlayMovie) to the running shell:
// while it exists, a request is posted to the main thread, which plays the
// movie through the delegate with the FFmpeg player. Make it before the shell
// launches; it must not outlive the shell or the queue.
class MovieService {
public:
    MovieService(MainThreadQueue& mainThread, AppDelegate& shell);
    ~MovieService();
    MovieService(MovieService const&) = delete;
    MovieService& operator=(MovieService const&) = delete;

    // The game thread, without waiting. False when no shell runs.
    static bool Post(std::string const& path);

private:
    MainThreadQueue& m_MainThread;
    AppDelegate& m_Shell;

    static std::mutex s_Mutex;
    static MovieService* s_Current;
};

} // namespace App
