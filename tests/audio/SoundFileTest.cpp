#include "audio/SoundFile.h"

#include "assetwriter/SoundWriter.h"
#include "support/StatedFrames.h"
#include "support/TempDir.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        testing::internal::CaptureStdout();
        auto const sound = ZAudio::DecodeSoundSample(dir.File(c.file));
        // A whole file is not reported as cut short.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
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

// The reason, for messages that name the file, is the game's own words,
// without the library's text.
TEST(DecodeSoundSample, FilesThatAreNotSoundThrowInvalidDataSayingWhy)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("good.wav"), SoundFormat::Wav, 1, 8000, 1000);
    auto const good = ReadBytes(dir.File("good.wav"));

    WriteBytes(dir.File("empty.wav"), {});
    WriteBytes(dir.File("text.wav"), std::vector<char>(300, 'x'));
    WriteBytes(dir.File("cut-header.wav"), std::vector<char>(good.begin(), good.begin() + 20));

    struct Case {
        char const* name;
        char const* why;
    };
    Case const cases[] = {
        {"missing.wav", "the file is missing"},
        {"empty.wav", "the file is empty"},
        {"text.wav", "it is not sound this game can read"},
        {"cut-header.wav", "it is a damaged sound file, or one of a kind this game cannot read"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ZAudio::DecodeSoundSample(dir.File(c.name));
            ADD_FAILURE() << "no exception";
        } catch (ZAudio::UnreadableSoundException const& e) {
            EXPECT_STREQ(e.what(), "InvalidDataException");
            EXPECT_EQ(e.GetReason(), c.why);
        }
    }
}

namespace {

// A sound file cut short: the frames that must decode from it, a bound they
// stay below, and the start of the one line that names it (empty: none).
struct CutShortCase {
    std::string path;
    std::size_t framesAtLeast;
    std::size_t framesBelow;
    std::string line;
};

// An Ogg stream of wholeFrames cut inside its last page, as this libsndfile
// reads it: a length past what is there (or none) is named as cut short;
// a length of the complete pages is the stream's own, and all of it decodes.
CutShortCase OggCutShortCase(std::string const& path, std::size_t wholeFrames)
{
    std::int64_t const stated = TestSupport::StatedFrames(path);
    if (stated > 0 && static_cast<std::size_t>(stated) < wholeFrames) {
        return {path, static_cast<std::size_t>(stated), static_cast<std::size_t>(stated) + 1, ""};
    }
    return {path, 1, wholeFrames, "Sound cut short: " + path + " ends after "};
}

} // namespace

TEST(DecodeSoundSample, AFileCutShortIsNamedOnceAndWhatIsThereDecodes)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("full.wav"), SoundFormat::Wav, 2, 8000, 1000);
    WriteSoundFile(dir.File("full.ogg"), SoundFormat::OggVorbis, 2, 44100, 88200);
    auto const wav = ReadBytes(dir.File("full.wav"));
    auto const ogg = ReadBytes(dir.File("full.ogg"));
    auto const cut = [&](std::vector<char> const& bytes, std::size_t size, char const* name) {
        WriteBytes(dir.File(name), std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
        return dir.File(name);
    };
    // The WAV header is 44 bytes and still claims 1000 frames of 4 bytes.
    CutShortCase const cases[] = {
        {cut(wav, 44 + 500 * 4, "half.wav"), 500, 501,
         "Sound cut short: " + dir.File("half.wav") + " ends after 500 frames, before its header says; playing "
                                                       "what is there\n"},
        {cut(wav, 44 + 4 * 1000 - 1, "last-byte.wav"), 999, 1000,
         "Sound cut short: " + dir.File("last-byte.wav") +
             " ends after 999 frames, before its header says; playing what is there\n"},
        {cut(wav, 44, "header-only.wav"), 0, 1,
         "Sound not played: " + dir.File("header-only.wav") +
             " ends before its first frame, though its header promises sound\n"},
        // Ogg data comes in pages; the last one is left incomplete. Where
        // libsndfile takes the stream's length from its last complete page
        // (1.2.2 and later), the stream claims no more than is there.
        OggCutShortCase(cut(ogg, ogg.size() - 100, "cut.ogg"), 88200),
    };
    for (CutShortCase const& c : cases) {
        SCOPED_TRACE(c.path);
        // Decoded twice, as a sound manager does for two levels.
        auto const named = std::make_shared<ZAudio::CutShortSounds>();
        testing::internal::CaptureStdout();
        auto const first = ZAudio::DecodeSoundSample(c.path, ZAudio::MaxSoundSampleBytes, named);
        auto const second = ZAudio::DecodeSoundSample(c.path, ZAudio::MaxSoundSampleBytes, named);
        std::string const output = testing::internal::GetCapturedStdout();
        EXPECT_GE(first.GetFrameCount(), c.framesAtLeast);
        EXPECT_LT(first.GetFrameCount(), c.framesBelow);
        EXPECT_EQ(second.samples, first.samples);
        if (c.line.empty()) {
            EXPECT_EQ(output, "");
            continue;
        }
        EXPECT_EQ(output.rfind(c.line, 0), 0u) << output;
        EXPECT_EQ(output.find(c.path), output.rfind(c.path)) << "named more than once: " << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
}

TEST(DecodeSoundSample, WhatIsThereOfAFileCutShortIsItsBeginning)
{
    TestSupport::TempDir dir;
    WriteSoundFile(dir.File("full.wav"), SoundFormat::Wav, 1, 8000, 800);
    auto bytes = ReadBytes(dir.File("full.wav"));
    bytes.resize(44 + 300 * 2);
    WriteBytes(dir.File("cut.wav"), bytes);
    auto const whole = ZAudio::DecodeSoundSample(dir.File("full.wav"));
    auto const cut = ZAudio::DecodeSoundSample(dir.File("cut.wav"));
    ASSERT_EQ(cut.samples.size(), 300u);
    EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), whole.samples.begin()));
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
