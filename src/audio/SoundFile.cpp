#include "audio/SoundFile.h"

#include "engine/util/Exceptions.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>

namespace ZAudio {

namespace {

constexpr std::int64_t FramesPerRead = 16384;

} // namespace

SoundFile::SoundFile(std::string const& path)
{
    SF_INFO info{};
    m_File = sf_open(path.c_str(), SFM_READ, &info);
    if (m_File == nullptr) {
        throw ZUtil::InvalidDataException();
    }
    m_Channels = info.channels;
    m_SampleRate = info.samplerate;
    // Decoders of floating-point data (Vorbis) may overshoot full scale;
    // clip rather than wrap around when converting to 16 bits.
    sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFile::~SoundFile()
{
    sf_close(m_File);
}

std::int64_t SoundFile::ReadFrames(std::int16_t* frames, std::int64_t frameCount)
{
    return sf_readf_short(m_File, frames, frameCount);
}

bool SoundFile::Rewind()
{
    return sf_seek(m_File, 0, SEEK_SET) == 0;
}

bool SoundFile::HasError() const
{
    return sf_error(m_File) != SF_ERR_NO_ERROR;
}

std::string SoundFile::GetErrorText() const
{
    return sf_strerror(m_File);
}

DecodedSound DecodeSoundSample(std::string const& path)
{
    SoundFile file(path);
    if (file.GetChannels() >= 3) {
        throw ZUtil::NotSupportedException();
    }
    DecodedSound sound;
    sound.channels = file.GetChannels();
    sound.sampleRate = file.GetSampleRate();

    // The buffer grows with the frames actually decoded: a length claimed by
    // a damaged header never decides how much memory is taken.
    std::size_t const maxSamples = INT_MAX / sizeof(std::int16_t);
    std::size_t const chunk = static_cast<std::size_t>(FramesPerRead) * sound.channels;
    for (;;) {
        std::size_t const used = sound.samples.size();
        if (used + chunk > maxSamples) {
            throw ZUtil::InvalidDataException("Sound sample is too long: " + path);
        }
        sound.samples.resize(used + chunk);
        std::int64_t const read = file.ReadFrames(sound.samples.data() + used, FramesPerRead);
        sound.samples.resize(used + static_cast<std::size_t>(std::max<std::int64_t>(read, 0)) * sound.channels);
        if (read < FramesPerRead) {
            break;
        }
    }
    if (file.HasError()) {
        throw ZUtil::InvalidOperationException();
    }
    return sound;
}

} // namespace ZAudio
