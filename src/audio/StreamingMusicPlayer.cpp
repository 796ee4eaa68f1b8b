/*
 * Streams a sound file through one OpenAL source fed by a small ring of buffers. Play fills the
 * queue and starts the source; a thread of the player's own then takes back heard buffers, decodes
 * new chunks into them and notes the position, until the data and its loops run out. Callers and
 * that thread share all state under m_Mutex, and the private helpers that touch the source expect
 * a bound context.
 */
#include "audio/StreamingMusicPlayer.h"

#include "audio/SoundFile.h"
#include "util/Exceptions.h"
#include "util/RegularFile.h"
#include "util/Log.h"

#include <algorithm>
#include <chrono>

namespace ZAudio {

namespace {

constexpr std::size_t BufferCount = 4;
// A chunk holds about a tenth of a second. The rate comes from the file's
// header, so the chunk is bounded: a forged rate must not size the buffers.
constexpr int MinChunkFrames = 1024;
constexpr int MaxChunkFrames = 32768;
// How often the stream thread tops up the queue; well inside the queue's
// length of four chunks.
constexpr auto ServicePeriod = std::chrono::milliseconds(10);

} // namespace

// Rejects files before a player exists, because the channel count later sizes the chunk and the
// sample rate divides in GetPosition.
std::unique_ptr<StreamingMusicPlayer> StreamingMusicPlayer::Open(std::shared_ptr<OpenALContext> output,
                                                                 std::string const& path, int loops,
                                                                 std::shared_ptr<CutShortSounds> cutShort)
{
    auto file = std::make_unique<SoundFile>(path, std::move(cutShort));
    if (file->GetChannels() < 1 || file->GetChannels() > 2) {
        throw ZUtil::InvalidDataException("it has " + std::to_string(file->GetChannels()) +
                                          " channels, and music plays with one or two");
    }
    if (file->GetSampleRate() <= 0) {
        throw ZUtil::InvalidDataException("its sample rate " + std::to_string(file->GetSampleRate()) +
                                          " is not a rate");
    }
    return std::unique_ptr<StreamingMusicPlayer>(
        new StreamingMusicPlayer(std::move(output), std::move(file), loops));
}

// A chunk is a tenth of a second within bounds: 44100 Hz gives 4410 frames, while 8000 Hz gives
// 800, raised to 1024. The thread starts last, when the members it uses are set, and not at all
// without an output.
StreamingMusicPlayer::StreamingMusicPlayer(std::shared_ptr<OpenALContext> output,
                                           std::unique_ptr<SoundFile> file, int loops)
    : m_Output(std::move(output))
    , m_File(std::move(file))
    , m_Loops(loops)
    , m_Format(m_File->GetChannels() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16)
    , m_ChunkFrames(std::clamp(m_File->GetSampleRate() / 10, MinChunkFrames, MaxChunkFrames))
    , m_LoopsLeft(loops)
    , m_Chunk(static_cast<std::size_t>(m_ChunkFrames) * m_File->GetChannels())
{
    if (m_Output) {
        m_Thread = ZUtil::Thread([this] { Run(); }, ZUtil::SmallStackBytes);
    }
}

StreamingMusicPlayer::~StreamingMusicPlayer()
{
    {
        // Set under the lock, so that the thread cannot miss the wake-up between testing m_Quit
        // and going to sleep. The lock is released before the join, since Run needs it to leave
        // its wait.
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Thread.Join();
    if (m_Source) {
        ScopedThreadContext bound(*m_Output);
        ReleaseVoice();
    }
}

bool StreamingMusicPlayer::Play()
{
    std::lock_guard lock(m_Mutex);
    if (m_Playing) {
        return true;
    }
    if (!m_Output) {
        return false;
    }
    ScopedThreadContext bound(*m_Output);
    if (!EnsureVoice()) {
        return false;
    }
    UnqueueProcessed();
    // Chunks left by Stop are resumed where they paused. Only when all were heard and the file has
    // no more does the track begin again.
    if (m_Queued.empty() && m_EndOfData) {
        Restart();
    }
    Refill();
    if (m_Queued.empty()) {
        return false;
    }
    // A volume OpenAL refuses keeps the gain it had; only a refused start
    // means the track cannot play.
    alSourcef(m_Source->Get(), AL_GAIN, m_Volume);
    // Clears any earlier error, so the check below judges alSourcePlay alone.
    alGetError();
    alSourcePlay(m_Source->Get());
    if (alGetError() != AL_NO_ERROR) {
        return false;
    }
    m_Playing = true;
    m_Wake.notify_all();
    return true;
}

// Pauses rather than stops the source, so the queue and its offset survive for the next Play.
void StreamingMusicPlayer::Stop()
{
    std::lock_guard lock(m_Mutex);
    if (!m_Playing) {
        return;
    }
    ScopedThreadContext bound(*m_Output);
    alSourcePause(m_Source->Get());
    UnqueueProcessed();
    UpdatePosition();
    m_Playing = false;
}

void StreamingMusicPlayer::SetVolume(float volume)
{
    std::lock_guard lock(m_Mutex);
    m_Volume = volume;
    if (m_Source) {
        ScopedThreadContext bound(*m_Output);
        alSourcef(m_Source->Get(), AL_GAIN, volume);
    }
}

float StreamingMusicPlayer::GetVolume() const
{
    std::lock_guard lock(m_Mutex);
    return m_Volume;
}

bool StreamingMusicPlayer::IsPlaying() const
{
    std::lock_guard lock(m_Mutex);
    return m_Playing;
}

// The position within the current pass, in seconds, as last noted by Service or Stop; it is not
// read from OpenAL here.
double StreamingMusicPlayer::GetPosition() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<double>(m_PositionFrames) / m_File->GetSampleRate();
}

void StreamingMusicPlayer::Run()
{
    ScopedThreadContext bound(*m_Output);
    std::unique_lock lock(m_Mutex);
    while (!m_Quit) {
        if (m_Playing) {
            Service();
            // Waiting releases m_Mutex, which gives callers their turn between top-ups.
            m_Wake.wait_for(lock, ServicePeriod);
        } else {
            m_Wake.wait(lock, [this] { return m_Quit || m_Playing; });
        }
    }
}

// Runs only while m_Playing is set, which Play does after EnsureVoice has succeeded, so m_Source
// exists here.
void StreamingMusicPlayer::Service()
{
    UnqueueProcessed();
    Refill();
    UpdatePosition();
    ALint state = AL_STOPPED;
    alGetSourcei(m_Source->Get(), AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        return;
    }
    if (m_Queued.empty()) {
        Finish();
    } else {
        // The queue ran dry before this top-up: carry on with the new data.
        alSourcePlay(m_Source->Get());
    }
}

// Makes the source and buffers at the first Play and keeps them for later ones. One error check
// covers the whole batch, and a failure releases everything, so that a later Play can try afresh.
bool StreamingMusicPlayer::EnsureVoice()
{
    if (m_Source) {
        return true;
    }
    alGetError();
    m_Source = std::make_unique<OpenALSource>();
    IgnoreListener(m_Source->Get());
    for (std::size_t i = 0; i < BufferCount; ++i) {
        m_Buffers.push_back(std::make_unique<OpenALBuffer>());
        m_FreeBuffers.push_back(m_Buffers.back()->Get());
    }
    if (alGetError() != AL_NO_ERROR) {
        ReleaseVoice();
        return false;
    }
    return true;
}

void StreamingMusicPlayer::ReleaseVoice()
{
    if (m_Source) {
        alSourceStop(m_Source->Get());
        // Detaches the queued buffers; OpenAL refuses to delete a buffer still attached to a
        // source.
        alSourcei(m_Source->Get(), AL_BUFFER, 0);
    }
    m_Queued.clear();
    m_FreeBuffers.clear();
    m_Buffers.clear();
    m_Source.reset();
}

// OpenAL hands buffers back in the order they were queued, so the front of m_Queued is the entry
// for each one returned.
void StreamingMusicPlayer::UnqueueProcessed()
{
    ALint processed = 0;
    alGetSourcei(m_Source->Get(), AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !m_Queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_Source->Get(), 1, &buffer);
        m_Queued.pop_front();
        m_FreeBuffers.push_back(buffer);
    }
}

void StreamingMusicPlayer::Refill()
{
    while (!m_FreeBuffers.empty()) {
        std::int64_t const frames = DecodeChunk();
        if (frames == 0) {
            return;
        }
        ALuint const buffer = m_FreeBuffers.back();
        m_FreeBuffers.pop_back();
        auto const bytes = static_cast<ALsizei>(frames * m_File->GetChannels() * sizeof(std::int16_t));
        // OpenAL copies the samples, so m_Chunk is free for the next decode. A stereo chunk of
        // 4410 frames is 17640 bytes.
        alBufferData(buffer, m_Format, m_Chunk.data(), bytes, m_File->GetSampleRate());
        alSourceQueueBuffers(m_Source->Get(), 1, &buffer);
        m_Queued.push_back({buffer, m_NextFrame, frames});
        m_NextFrame += frames;
    }
}

// Returns the frames now in m_Chunk, or 0 once the track has no more. A chunk never spans two
// passes: the short end of one is returned as it is, and the next call rewinds.
std::int64_t StreamingMusicPlayer::DecodeChunk()
{
    if (m_EndOfData) {
        return 0;
    }
    std::int64_t frames = m_File->ReadFrames(m_Chunk.data(), m_ChunkFrames);
    // With m_Loops 2 the file is heard three times, the count going 2, 1, 0; a negative count is
    // never lowered and loops without end. Requiring m_NextFrame above 0 keeps a file without
    // frames from being rewound.
    if (frames <= 0 && !m_File->HasError() && m_LoopsLeft != 0 && m_NextFrame > 0 && m_File->Rewind()) {
        if (m_LoopsLeft > 0) {
            --m_LoopsLeft;
        }
        m_NextFrame = 0;
        frames = m_File->ReadFrames(m_Chunk.data(), m_ChunkFrames);
    }
    if (frames > 0) {
        return frames;
    }
    // The end of the last pass, or data that no longer decodes: either way
    // the track ends, once what is queued has been heard.
    if (m_File->HasError()) {
        ZUtil::Log(m_File->GetErrorText());
    }
    m_EndOfData = true;
    return 0;
}

// Called with an empty queue. If the rewind fails, m_EndOfData stays true and Refill adds nothing,
// so Play returns false.
void StreamingMusicPlayer::Restart()
{
    m_EndOfData = !m_File->Rewind();
    m_LoopsLeft = m_Loops;
    m_NextFrame = 0;
    m_PositionFrames = 0;
}

// Rewinds at once, so that the next Play starts from the first frame; clearing m_Playing sends Run
// to its untimed wait.
void StreamingMusicPlayer::Finish()
{
    m_Playing = false;
    Restart();
}

// The offset counts from the start of the queue, so heard buffers must be unqueued first. An
// offset of 1000 in a chunk starting at frame 8820 gives 9820; the cap keeps the result within
// that chunk if playback has already moved past it.
void StreamingMusicPlayer::UpdatePosition()
{
    if (m_Queued.empty()) {
        return;
    }
    ALint offset = 0;
    alGetSourcei(m_Source->Get(), AL_SAMPLE_OFFSET, &offset);
    QueuedChunk const& heard = m_Queued.front();
    m_PositionFrames = heard.firstFrame + std::min<std::int64_t>(std::max(offset, 0), heard.frameCount);
}

} // namespace ZAudio
