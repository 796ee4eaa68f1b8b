#include "audio/SoundFile.h"

#include "util/Exceptions.h"
#include "util/RegularFile.h"

#include <sndfile.h>

#include <algorithm>

namespace ZAudio {

namespace {

constexpr std::int64_t FramesPerRead = 16384;

} // namespace

SoundFile::SoundFile(std::string const& path)
{
    SF_INFO info{};
    // Opened here, so that what is not a regular file is refused unopened;
    // the library closes the descriptor with the file, or at once on failure.
    int const fd = ZUtil::OpenRegularFile(path);
    m_File = fd < 0 ? nullptr : sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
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

DecodedSound DecodeSoundSample(std::string const& path, std::size_t maxBytes)
{
    SoundFile file(path);
    // The frame arithmetic below divides by the channel count.
    if (file.GetChannels() < 1) {
        throw ZUtil::InvalidDataException();
    }
    if (file.GetChannels() >= 3) {
        throw ZUtil::NotSupportedException();
    }
    DecodedSound sound;
    sound.channels = file.GetChannels();
    sound.sampleRate = file.GetSampleRate();

    // The buffer grows with the frames actually decoded: a length claimed by
    // a damaged header never decides how much memory is taken. Decoding goes
    // one frame past the cap at most, which tells a sample that is too long
    // from one that just fits.
    std::size_t const channels = static_cast<std::size_t>(sound.channels);
    std::size_t const maxFrames = maxBytes / sizeof(std::int16_t) / channels;
    for (;;) {
        std::size_t const usedFrames = sound.samples.size() / channels;
        std::int64_t const wanted =
            static_cast<std::int64_t>(std::min<std::size_t>(FramesPerRead, maxFrames + 1 - usedFrames));
        sound.samples.resize((usedFrames + static_cast<std::size_t>(wanted)) * channels);
        std::int64_t const read = file.ReadFrames(sound.samples.data() + usedFrames * channels, wanted);
        std::size_t const total = usedFrames + static_cast<std::size_t>(std::max<std::int64_t>(read, 0));
        if (total > maxFrames) {
            throw ZUtil::InvalidDataException("Sound sample is too long: " + path);
        }
        sound.samples.resize(total * channels);
        if (read < wanted) {
            break;
        }
    }
    if (file.HasError()) {
        throw ZUtil::InvalidOperationException();
    }
    return sound;
}

} // namespace ZAudio
