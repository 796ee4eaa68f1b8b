#include "audio/SoundFile.h"

#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/RegularFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ZAudio {

namespace {

constexpr std::int64_t FramesPerRead = 16384;

// Bytes per sample of the sample formats whose data length gives the frame count.
int FixedSampleBytes(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// The frames the header promises. libsndfile trims a WAV file's data length
// to the bytes the file holds, so the length its data chunk declares is read
// back as well. 0 and 0xFFFFFFFF there mean that the writer did not know it.
std::int64_t ClaimedFrames(SNDFILE* file, SF_INFO const& info)
{
    int const major = info.format & SF_FORMAT_TYPEMASK;
    int const frameBytes = FixedSampleBytes(info.format & SF_FORMAT_SUBMASK) * info.channels;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || frameBytes <= 0) {
        return info.frames;
    }
    SF_CHUNK_INFO data{};
    std::memcpy(data.id, "data", 4);
    data.id_size = 4;
    SF_CHUNK_ITERATOR* const chunk = sf_get_chunk_iterator(file, &data);
    if (chunk == nullptr || sf_get_chunk_size(chunk, &data) != SF_ERR_NO_ERROR || data.datalen == 0 ||
        data.datalen == UINT32_MAX) {
        return info.frames;
    }
    return std::max<std::int64_t>(info.frames, data.datalen / static_cast<unsigned>(frameBytes));
}

// Why libsndfile would not open a file, in words and without its own text:
// the code of the last failed open (its public codes, or one of its own for a
// fault in a format it knows).
std::string NotSound(int error)
{
    switch (error) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "it is not sound this game can read";
    case SF_ERR_SYSTEM:
        return "the file cannot be read";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "its sound is in an encoding this game cannot read";
    default:
        return "it is a damaged sound file, or one of a kind this game cannot read";
    }
}

void NameCutShort(std::string const& path, std::int64_t framesThere)
{
    if (framesThere > 0) {
        ZUtil::Log("Sound cut short: " + path + " ends after " + std::to_string(framesThere) +
                   " frames, before its header says; playing what is there");
    } else {
        ZUtil::Log("Sound not played: " + path + " ends before its first frame, though its header promises sound");
    }
}

} // namespace

bool CutShortSounds::FirstTime(std::string const& path)
{
    std::lock_guard lock(m_Mutex);
    return m_Named.insert(path).second;
}

SoundFile::SoundFile(std::string const& path, std::shared_ptr<CutShortSounds> named) : m_Named(std::move(named))
{
    SF_INFO info{};
    // Opened here, so that what is not a regular file is refused unopened;
    // the library closes the descriptor with the file, or at once on failure.
    int const fd = ZUtil::OpenRegularFile(path);
    if (fd < 0) {
        throw UnreadableSoundException(ZUtil::ReasonOf(ZUtil::OpenFailure(errno)));
    }
    // An empty file is no sound of any kind; the library would only say it
    // does not know the format.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size == 0) {
        ::close(fd);
        throw UnreadableSoundException(ZUtil::ReasonOf(ZUtil::EmptyFileException()));
    }
    m_File = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (m_File == nullptr) {
        throw UnreadableSoundException(NotSound(sf_error(nullptr)));
    }
    m_Channels = info.channels;
    m_SampleRate = info.samplerate;
    // Decoders of floating-point data (Vorbis) may overshoot full scale;
    // clip rather than wrap around when converting to 16 bits.
    sf_command(m_File, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    m_Path = path;
    m_ClaimedFrames = ClaimedFrames(m_File, info);
}

SoundFile::~SoundFile()
{
    sf_close(m_File);
}

std::int64_t SoundFile::ReadFrames(std::int16_t* frames, std::int64_t frameCount)
{
    std::int64_t const read = std::max<sf_count_t>(sf_readf_short(m_File, frames, frameCount), 0);
    m_FramesRead += read;
    // A decoding error is reported as such by the reader.
    if (read < frameCount && m_FramesRead < m_ClaimedFrames && !HasError() && !m_NamedCutShort) {
        m_NamedCutShort = true;
        if (!m_Named || m_Named->FirstTime(m_Path)) {
            NameCutShort(m_Path, m_FramesRead);
        }
    }
    return read;
}

bool SoundFile::Rewind()
{
    if (sf_seek(m_File, 0, SEEK_SET) != 0) {
        return false;
    }
    m_FramesRead = 0;
    return true;
}

bool SoundFile::HasError() const
{
    return sf_error(m_File) != SF_ERR_NO_ERROR;
}

std::string SoundFile::GetErrorText() const
{
    return sf_strerror(m_File);
}

DecodedSound DecodeSoundSample(std::string const& path, std::size_t maxBytes, std::shared_ptr<CutShortSounds> named)
{
    SoundFile file(path, std::move(named));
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
