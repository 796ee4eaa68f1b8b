#pragma once

#include "audio/OpenALObjects.h"
#include "util/Thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZAudio {

class CutShortSounds;
class SoundFile;

// The game's music player: decodes a track with libsndfile and streams it
// through its own OpenAL source from a thread of its own. Its context is bound
// per thread, so the sound manager's current context is never disturbed.
class StreamingMusicPlayer {
public:
    // Throws ZUtil::InvalidDataException saying why when the file does not
    // open as a one- or two-channel sound (UnreadableSoundException when it
    // does not open as sound at all, NotARegularFileException, unopened, for
    // what is not a file); ZUtil::ThreadRefusedException, naming the limit,
    // when its thread cannot be made. With no
    // output the player opens but refuses to play. loops as for the music
    // manager: 0 once, n times n + 1, negative until stopped.
    static std::unique_ptr<StreamingMusicPlayer> Open(std::shared_ptr<OpenALContext> output,
                                                      std::string const& path, int loops,
                                                      std::shared_ptr<CutShortSounds> cutShort = nullptr);
    ~StreamingMusicPlayer();
    StreamingMusicPlayer(StreamingMusicPlayer const&) = delete;
    StreamingMusicPlayer& operator=(StreamingMusicPlayer const&) = delete;

    // Starts, or resumes where Stop left off; a track that played to its end
    // starts again from the beginning. False when it cannot play: no output,
    // no voice, or nothing to play.
    bool Play();
    void Stop();
    void SetVolume(float volume);

    float GetVolume() const;
    bool IsPlaying() const;
    // Seconds into the track of what is being heard.
    double GetPosition() const;

private:
    struct QueuedChunk {
        ALuint buffer;
        std::int64_t firstFrame;
        std::int64_t frameCount;
    };

    StreamingMusicPlayer(std::shared_ptr<OpenALContext> output, std::unique_ptr<SoundFile> file, int loops);

    void Run();
    void Service();
    bool EnsureVoice();
    void ReleaseVoice();
    void UnqueueProcessed();
    void Refill();
    std::int64_t DecodeChunk();
    void Restart();
    void Finish();
    void UpdatePosition();

    std::shared_ptr<OpenALContext> m_Output;
    std::unique_ptr<SoundFile> m_File;
    int const m_Loops;
    ALenum const m_Format;
    std::int64_t const m_ChunkFrames;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Quit = false;
    bool m_Playing = false;
    bool m_EndOfData = false;
    int m_LoopsLeft;
    float m_Volume = 1.0f;
    std::int64_t m_NextFrame = 0;
    std::int64_t m_PositionFrames = 0;
    std::vector<std::int16_t> m_Chunk;
    std::unique_ptr<OpenALSource> m_Source;
    std::vector<std::unique_ptr<OpenALBuffer>> m_Buffers;
    std::vector<ALuint> m_FreeBuffers;
    std::deque<QueuedChunk> m_Queued;
    ZUtil::Thread m_Thread;
};

} // namespace ZAudio
