#pragma once

#include "util/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace ZAudio {

// The sound files already named as cut short, so that each is named once
// however often it is loaded or played: the sound manager and the music
// manager keep one each. Any thread.
class CutShortSounds {
public:
    // True the first time a path is given.
    bool FirstTime(std::string const& path);

private:
    std::mutex m_Mutex;
    std::set<std::string> m_Named;
};

// A file that does not open as sound. Its message is the family's bare one,
// as callers expect; the reason (the system's or the decoder's) is kept for
// messages that name the file.
class UnreadableSoundException : public ZUtil::InvalidDataException {
public:
    explicit UnreadableSoundException(std::string reason) : m_Reason(std::move(reason)) {}
    std::string const& GetReason() const { return m_Reason; }

private:
    std::string m_Reason;
};

// A sound file open for reading, decoded by libsndfile (WAV, Ogg Vorbis,
// FLAC and the other formats it knows) to interleaved signed 16-bit frames.
class SoundFile {
public:
    // Throws UnreadableSoundException when the file does not open as sound.
    // A file found cut short is named once by this object, and once for all
    // that share `named` when one is given.
    explicit SoundFile(std::string const& path, std::shared_ptr<CutShortSounds> named = nullptr);
    ~SoundFile();
    SoundFile(SoundFile const&) = delete;
    SoundFile& operator=(SoundFile const&) = delete;

    int GetChannels() const { return m_Channels; }
    int GetSampleRate() const { return m_SampleRate; }

    // Reads up to frameCount frames into frames (room for frameCount times the
    // channel count); returns the number read, fewer only at the end of the
    // data or on a decoding error. When the data ends before the header says
    // it does, the file is named as cut short in one log line (see the
    // constructor); what is there is still returned.
    std::int64_t ReadFrames(std::int16_t* frames, std::int64_t frameCount);
    // Back to the first frame.
    bool Rewind();
    bool HasError() const;
    std::string GetErrorText() const;

private:
    SNDFILE* m_File;
    int m_Channels;
    int m_SampleRate;
    std::string m_Path;
    std::shared_ptr<CutShortSounds> m_Named;
    bool m_NamedCutShort = false;
    // What the header promises; unknown (the largest count) for a stream whose
    // end libsndfile could not find, as for an Ogg file cut off.
    std::int64_t m_ClaimedFrames = 0;
    std::int64_t m_FramesRead = 0;
};

// A whole sound decoded into memory: one or two interleaved channels.
struct DecodedSound {
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    std::size_t GetFrameCount() const { return channels > 0 ? samples.size() / channels : 0; }
};

// A sound effect lasts seconds: 64 MiB of 16-bit samples is minutes of
// stereo at 48 kHz, and more is damaged or hostile data.
inline constexpr std::size_t MaxSoundSampleBytes = 64u * 1024u * 1024u;

// Decodes a sound sample for the sound manager; a file cut short gives the
// frames that are there (none at worst), and is named as SoundFile says. A file that does not open
// throws ZUtil::InvalidDataException, three or more channels
// ZUtil::NotSupportedException, a decoding error
// ZUtil::InvalidOperationException. Decoding stops with
// ZUtil::InvalidDataException ("Sound sample is too long: <path>") as soon
// as the samples would pass maxBytes, whatever length the header claims.
DecodedSound DecodeSoundSample(std::string const& path, std::size_t maxBytes = MaxSoundSampleBytes,
                               std::shared_ptr<CutShortSounds> named = nullptr);

} // namespace ZAudio
