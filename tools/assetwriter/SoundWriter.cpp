/*
 * Synthesises a tone or takes ready samples and encodes them through libsndfile. The tone overload
 * only fills an interleaved buffer and hands it to the other overload, which opens, writes and
 * closes the file. Ogg files then get a second pass that reads the finished file back, replaces
 * the stream serial numbers and page checksums in memory, and rewrites the file in place. A failed
 * open or a short write throws std::runtime_error.
 */
#include "assetwriter/SoundWriter.h"

#include "util/LittleEndian.h"

#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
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

// The checksum of an Ogg page (CRC-32, polynomial 0x04c11db7, most
// significant bit first, no reflection, starting from 0) over `size` bytes.
std::uint32_t OggCrc(unsigned char const* bytes, std::size_t size)
{
    // Entry i is the checksum of the single byte i, worked out once on first use, so the loop
    // below handles a byte at a time instead of a bit.
    static std::array<std::uint32_t, 256> const table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            }
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xffu];
    }
    return crc;
}

void WriteLe32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// libsndfile numbers each Ogg stream it writes from the clock, so the same
// sound would give other bytes at each build. The stream's serial number is
// set from its own content instead (the checksum of its pages with their
// serial numbers and checksums left out), and each page's checksum again.
void NumberOggStreamsByContent(std::string const& path)
{
    std::vector<unsigned char> bytes;
    {
        // The inner scope closes this stream before the same path is truncated for writing below.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            throw std::runtime_error("Cannot read back sound file " + path);
        }
    }
    constexpr std::size_t HeaderSize = 27, SerialAt = 14, CrcAt = 22, SegmentsAt = 26;
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at < bytes.size();) {
        // The size test comes first, since the other two read header bytes that a shorter
        // remainder lacks.
        if (bytes.size() - at < HeaderSize || std::string(bytes.begin() + at, bytes.begin() + at + 4) != "OggS" ||
            bytes.size() - at - HeaderSize < bytes[at + SegmentsAt]) {
            throw std::runtime_error("Sound file " + path + " is not a whole Ogg stream");
        }
        std::size_t const segments = bytes[at + SegmentsAt];
        std::size_t size = HeaderSize + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            // Each table byte is one segment's length: two segments of 255 and 10 bytes make a
            // page of 27 + 2 + 265 = 294 bytes.
            size += bytes[at + HeaderSize + i];
        }
        if (size > bytes.size() - at) {
            throw std::runtime_error("Sound file " + path + " is not a whole Ogg stream");
        }
        pages.push_back(at);
        at += size;
    }
    if (pages.empty()) {
        throw std::runtime_error("Sound file " + path + " is not a whole Ogg stream");
    }
    // Streams apart in one file keep apart numbers, in the order of their
    // first pages.
    std::map<std::uint32_t, std::uint32_t> streams;
    std::vector<std::uint32_t> streamOfPage;
    for (std::size_t const page : pages) {
        std::uint32_t const serial = ZUtil::DecodeLittleEndian<std::uint32_t>(&bytes[page + SerialAt]);
        // A known serial keeps its entry; a new one gets the map's size before insertion, so the
        // first stream becomes 0 and the second 1.
        auto const stream = streams.emplace(serial, streams.size()).first;
        streamOfPage.push_back(stream->second);
        WriteLe32(&bytes[page + SerialAt], 0);
        WriteLe32(&bytes[page + CrcAt], 0);
    }
    // Taken only after every serial and checksum is zeroed, or the old serial numbers would change
    // the result.
    std::uint32_t const base = OggCrc(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::size_t const page = pages[i];
        std::size_t const end = i + 1 < pages.size() ? pages[i + 1] : bytes.size();
        WriteLe32(&bytes[page + SerialAt], base + streamOfPage[i]);
        // The checksum field is still zero here, as Ogg requires, and the new serial must already
        // be in place because the checksum covers it.
        WriteLe32(&bytes[page + CrcAt], OggCrc(&bytes[page], end - page));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("Cannot write sound file " + path);
    }
}

} // namespace

void WriteSoundFile(std::string const& path, SoundFormat format, int channels, int sampleRate,
                    std::int64_t frameCount)
{
    std::vector<float> frames(static_cast<std::size_t>(frameCount) * channels);
    for (std::int64_t frame = 0; frame < frameCount; ++frame) {
        // At 44000 Hz, frame 25 is a quarter of a 440 Hz cycle, so the value peaks there at 0.25.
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
    // Whole frames only: 11 samples on two channels make 5 frames, and the last sample is not
    // written.
    sf_count_t const frameCount = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    sf_count_t const written = sf_writef_float(file, samples.data(), frameCount);
    // Closing comes before the check so that the handle is released on failure too, and before the
    // renumbering, which needs the complete file.
    sf_close(file);
    if (written != frameCount) {
        throw std::runtime_error("Cannot write sound file " + path);
    }
    if (format == SoundFormat::OggVorbis) {
        NumberOggStreamsByContent(path);
    }
}

} // namespace AssetWriter
