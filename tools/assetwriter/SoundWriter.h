#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AssetWriter {

enum class SoundFormat { Wav, OggVorbis, Flac };

// Writes a sound file of frameCount frames through libsndfile: a quiet sine
// tone, the same on every channel, as 16-bit PCM (WAV, FLAC) or Vorbis.
// Throws std::runtime_error when the file cannot be written.
void WriteSoundFile(std::string const& path, SoundFormat format, int channels, int sampleRate,
                    std::int64_t frameCount);

// Writes the given interleaved frames (each sample from -1 to 1) through
// libsndfile. Throws std::runtime_error when the file cannot be written.
void WriteSoundFile(std::string const& path, SoundFormat format, int channels, int sampleRate,
                    std::vector<float> const& samples);

} // namespace AssetWriter
