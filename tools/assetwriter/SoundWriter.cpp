#include "assetwriter/SoundWriter.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace AssetWriter {

namespace {

int ToSndfileFormat(SoundFormat format)
{
    switch (format) {
    case SoundFormat::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SoundFormat::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case SoundFormat::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    }
    throw std::runtime_error("Unknown sound format");
}

} // namespace

void WriteSoundFile(std::string const& path, SoundFormat format, int channels, int sampleRate,
                    std::int64_t frameCount)
{
    std::vector<float> frames(static_cast<std::size_t>(frameCount) * channels);
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        float const value = 0.25f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * frame / sampleRate);
        for (int channel = 0; channel < channels; ++channel) {
            frames[static_cast<std::size_t>(frame) * channels + channel] = value;
        }
    }
    WriteSoundFile(path, format, channels, sampleRate, frames);
}

void WriteSoundFile(std::string const& path, SoundFormat format, int channels, int sampleRate,
                    std::vector<float> const& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = ToSndfileFormat(format);
    SNDFILE* const file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("Cannot write sound file " + path + ": " + sf_strerror(nullptr));
    }
    sf_count_t const frameCount = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    sf_count_t const written = sf_writef_float(file, samples.data(), frameCount);
    sf_close(file);
    if (written != frameCount) {
        throw std::runtime_error("Cannot write sound file " + path);
    }
}

} // namespace AssetWriter
