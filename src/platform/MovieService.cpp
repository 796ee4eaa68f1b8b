/*
 * Carries a movie request from the thread that asks to the shell on the main thread, through one
 * mutex-guarded pointer to the current service.
 */
#include "platform/MovieService.h"

#include "platform/AppDelegate.h"
#include "platform/MainThreadQueue.h"
#include "platform/MoviePlayer.h"

namespace App {

std::mutex MovieService::s_Mutex;
MovieService* MovieService::s_Current = nullptr;

MovieService::MovieService(MainThreadQueue& mainThread, AppDelegate& shell) : m_MainThread(mainThread), m_Shell(shell)
{
    m_Shell.SetMovieFactory(&MoviePlayer::Open);
    std::lock_guard lock(s_Mutex);
    s_Current = this;
}

MovieService::~MovieService()
{
    std::lock_guard lock(s_Mutex);
    // A service made later may hold the slot by now; it must stay registered.
    if (s_Current == this) {
        s_Current = nullptr;
    }
}

bool MovieService::Post(std::string const& path)
{
    std::lock_guard lock(s_Mutex);
    if (s_Current == nullptr) {
        return false;
    }
    AppDelegate* const shell = &s_Current->m_Shell;
    // The hold comes before the posting, so it is in place when PlayMovie runs.
    shell->HoldFramesForMovie();
    s_Current->m_MainThread.Post([shell, path] { shell->PlayMovie(path); });
    return true;
}

} // namespace App
