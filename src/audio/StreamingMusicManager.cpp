/*
 * Holds at most one current music track and lets it know whether the audio session permits music.
 * The constructor posts the delegate to the main thread, where it registers as listener and
 * fetches the first permission; later changes take the same way to TakePermission, which hands
 * them to the track. Play replaces the track and gives it the last known permission. The manager's
 * mutex is recursive because its locked methods call one another.
 */
#include "audio/StreamingMusicManager.h"

#include "audio/OpenALObjects.h"
#include "audio/SoundFile.h"
#include "audio/StreamingMusicTrack.h"
#include "services/MainThreadQueue.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/RegularFile.h"
#include "util/Thread.h"

namespace ZAudio {

namespace {

// Without an output every track is refused, but the game goes on.
std::shared_ptr<OpenALContext> OpenMusicOutput()
{
    try {
        return SharedOutputContext();
    } catch (ZUtil::OpenALException const&) {
        return nullptr;
    }
}

} // namespace

MusicManagerRequestDelegate::MusicManagerRequestDelegate(StreamingMusicManager* manager)
    : m_Manager(manager)
{
}

void MusicManagerRequestDelegate::Initialize()
{
    std::lock_guard lock(m_Mutex);
    if (m_Manager != nullptr) {
        m_Manager->InitialiseOnMainThread();
    }
}

void MusicManagerRequestDelegate::CanPlayMusic(bool allowed)
{
    std::lock_guard lock(m_Mutex);
    if (m_Manager != nullptr) {
        m_Manager->TakePermission(allowed);
    }
}

// Waits out a call in progress on another thread, as Initialize and CanPlayMusic hold this mutex
// until the manager returns.
void MusicManagerRequestDelegate::CancelAll()
{
    std::lock_guard lock(m_Mutex);
    m_Manager = nullptr;
}

StreamingMusicManager::StreamingMusicManager()
    : m_Delegate(std::make_shared<MusicManagerRequestDelegate>(this))
    , m_Output(OpenMusicOutput())
    , m_CutShort(std::make_shared<CutShortSounds>())
{
    if (App::AudioSession* const session = App::AudioSession::Get()) {
        // The post captures the shared delegate, not this, so if the manager is gone by then it
        // finds a null pointer.
        session->GetMainThread().Post([delegate = m_Delegate] { delegate->Initialize(); });
    }
}

StreamingMusicManager::~StreamingMusicManager()
{
    // Comes before m_Mutex is taken: a delegate call in progress holds the delegate's mutex and
    // may be waiting for this one, so the reverse order could deadlock.
    m_Delegate->CancelAll();
    std::lock_guard lock(m_Mutex);
    m_Track.reset();
}

void StreamingMusicManager::InitialiseOnMainThread()
{
    std::lock_guard lock(m_Mutex);
    App::AudioSession* const session = App::AudioSession::Get();
    if (session == nullptr) {
        return;
    }
    session->SetCanPlayMusicListener(m_Delegate);
    TakePermission(session->CanPlayMusic());
}

void StreamingMusicManager::TakePermission(bool allowed)
{
    std::lock_guard lock(m_Mutex);
    if (allowed == m_CanPlayMusic) {
        return;
    }
    m_CanPlayMusic = allowed;
    if (m_Track) {
        m_Track->SetAllowed(allowed);
    }
}

void StreamingMusicManager::Stop()
{
    std::lock_guard lock(m_Mutex);
    if (m_Track) {
        m_Track->Stop();
        m_Track.reset();
    }
}

bool StreamingMusicManager::Play(std::string const& path, int loops)
{
    std::lock_guard lock(m_Mutex);
    // The old track goes even when the new one does not open, which then leaves no current track.
    Stop();
    // UnreadableSoundException derives from InvalidDataException, so it is caught first to keep
    // its stored reason.
    try {
        m_Track = std::make_shared<StreamingMusicTrack>(m_Output, path, loops, m_CutShort);
    } catch (UnreadableSoundException const& e) {
        return Refuse(path, e.GetReason());
    } catch (ZUtil::InvalidDataException const& e) {
        return Refuse(path, ZUtil::ReasonOf(e, path));
    } catch (ZUtil::ThreadRefusedException const& e) {
        return Refuse(path, std::string("its streaming thread cannot be made: ") + ZUtil::MessageOf(e));
    }
    // A refused track stays current and wanted: the next permission change
    // to true tries it again.
    m_Track->SetAllowed(m_CanPlayMusic);
    return m_Track->Play();
}

bool StreamingMusicManager::Refuse(std::string const& path, std::string const& why)
{
    // Every screen that wants the track asks again: it is named only once.
    if (m_Refused.insert(path).second) {
        ZUtil::Log("Failed to play music track " + path + ": " + why);
    }
    return false;
}

// Reaches the current track only; without one the value is not kept for the next Play.
void StreamingMusicManager::SetVolume(float volume)
{
    std::lock_guard lock(m_Mutex);
    if (m_Track) {
        m_Track->SetVolume(volume);
    }
}

std::shared_ptr<StreamingMusicTrack> StreamingMusicManager::GetCurrentTrack() const
{
    std::lock_guard lock(m_Mutex);
    return m_Track;
}

std::unique_ptr<IMusicManager> CreateMusicManager()
{
    return std::make_unique<StreamingMusicManager>();
}

} // namespace ZAudio
