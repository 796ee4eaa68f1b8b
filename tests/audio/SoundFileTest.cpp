#include "audio/SoundFile.h"

#include "assetwriter/SoundWriter.h"
#include "support/TempDir.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using AssetWriter::SoundFormat;
using AssetWriter::WriteSoundFile;

namespace {

std::vector<char> ReadBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(std::string const& path, std::vector<char> const& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct DecodeCase {
    char const* file;
    SoundFormat format;
    int channels;
    int sampleRate;
    std::int64_t frames;
};

} // namespace

TEST(DecodeSoundSample, DecodesEachFormatToItsFrameCountChannelsAndRate)
{
    TestSupport::TempDir dir;
    DecodeCase const cases[] = {
        {"mono.wav", SoundFormat::Wav, 1, 22050, 11025},
        {"stereo.wav", SoundFormat::Wav, 2, 44100, 4410},
        {"mono.ogg", SoundFormat::OggVorbis, 1, 44100, 30000},
        {"stereo.flac", SoundFormat::Flac, 2, 48000, 12345},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSoundFile(dir.File(c.file), c.format, c.channels, c.sampleRate, c.frames);
        auto const sound = ZAudio::DecodeSoundSample(dir.File(c.file));
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, c.sampleRate);
        EXPECT_EQ(sound.GetFrameCount(), static_cast<std::size_t>(c.frames));
        EXPECT_EQ(sound.samples.size(), static_cast<std::size_t>(c.frames * c.channels));
    }
}

TEST(DecodeSoundSample, DecodesTheToneAsSixteenBitSamples)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("tone.wav"), SoundFormat::Wav, 1, 8000, 800);
    auto const sound = ZAudio::DecodeSoundSample(dir.File("tone.wav"));
    auto const [low, high] = std::minmax_element(sound.samples.begin(), sound.samples.end());
    // A quarter-scale sine: peaks near +-8192.
    EXPECT_NEAR(*high, 8191, 40);
    EXPECT_NEAR(*low, -8191, 40);
}

TEST(DecodeSoundSample, ThreeChannelsAreNotSupported)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("three.wav"), SoundFormat::Wav, 3, 44100, 100);
    EXPECT_THROW(ZAudio::DecodeSoundSample(dir.File("three.wav")), ZUtil::NotSupportedException);
}

TEST(DecodeSoundSample, FilesThatAreNotSoundThrowInvalidData)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("good.wav"), SoundFormat::Wav, 1, 8000, 1000);
    auto const good = ReadBytes(dir.File("good.wav"));

    WriteBytes(dir.File("empty.wav"), {});
    WriteBytes(dir.File("text.wav"), std::vector<char>(300, 'x'));
    WriteBytes(dir.File("cut-header.wav"), std::vector<char>(good.begin(), good.begin() + 20));

    for (char const* name : {"missing.wav", "empty.wav", "text.wav", "cut-header.wav"}) {
        SCOPED_TRACE(name);
        try {
            ZAudio::DecodeSoundSample(dir.File(name));
            ADD_FAILURE() << "no exception";
        } catch (ZUtil::InvalidDataException const& e) {
            EXPECT_STREQ(e.what(), "InvalidDataException");
        }
    }
}

TEST(DecodeSoundSample, TruncatedDataDecodesWhatIsThere)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("full.wav"), SoundFormat::Wav, 2, 8000, 1000);
    auto bytes = ReadBytes(dir.File("full.wav"));
    // Keep the header and 100 frames of the data; the header still claims 1000.
    bytes.resize(44 + 100 * 4);
    WriteBytes(dir.File("cut.wav"), bytes);

    auto const sound = ZAudio::DecodeSoundSample(dir.File("cut.wav"));
    EXPECT_EQ(sound.GetFrameCount(), 100u);
}

TEST(DecodeSoundSample, AnOverstatedLengthInTheHeaderDoesNotSizeTheBuffer)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("short.flac"), SoundFormat::Flac, 1, 8000, 500);
    auto bytes = ReadBytes(dir.File("short.flac"));
    // STREAMINFO's 36-bit total sample count sits in the low nibble of byte
    // 21 and bytes 22 to 25: claim the largest possible count.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
    bytes[21] = static_cast<char>(bytes[21] | 0x0F);
    for (int i = 22; i < 26; ++i) {
        bytes[i] = static_cast<char>(0xFF);
    }
    WriteBytes(dir.File("forged.flac"), bytes);

    auto const sound = ZAudio::DecodeSoundSample(dir.File("forged.flac"));
    EXPECT_EQ(sound.GetFrameCount(), 500u);
}

TEST(DecodeSoundSample, SamplesPastTheCapAreRefusedBeforeTheyAreDecodedWhole)
{
    EXPECT_EQ(ZAudio::MaxSoundSampleBytes, 64u * 1024u * 1024u);
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("tone.wav"), SoundFormat::Wav, 2, 8000, 40000);
    std::size_t const bytes = 40000 * 2 * sizeof(std::int16_t);
    // Exactly at the cap it decodes, with reads that span several chunks.
    EXPECT_EQ(ZAudio::DecodeSoundSample(dir.File("tone.wav"), bytes).GetFrameCount(), 40000u);
    for (std::size_t cap : {bytes - 4, std::size_t{1000}, std::size_t{0}}) {
        SCOPED_TRACE(cap);
        try {
            ZAudio::DecodeSoundSample(dir.File("tone.wav"), cap);
            ADD_FAILURE() << "decoded";
        } catch (ZUtil::InvalidDataException const& e) {
            EXPECT_EQ(std::string(e.what()), "Sound sample is too long: " + dir.File("tone.wav"));
        }
    }
}
