/*
 * Writes small RGBA frames as PNG files and checks what is on disk afterwards, decoded into pixels
 * or byte for byte. Frames go in bottom row first and must decode top row first. A write has to
 * replace the file at its path as a whole or leave it as it was, so the later tests keep the old
 * bytes to compare and look for strays in the folder.
 */
#include "shell/ProcessHelpers.h"
#include "shell/files/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using ShellTest::ReadPng;

std::string Bytes(std::string const& path) { return ShellTest::FileBytes(path); }

TEST(PngWriterTest, FramesAreWrittenTopRowFirstAndTheSamePixelsGiveTheSameBytes)
{
    TestSupport::TempDir dir;
    // Two rows as GL reads them: the bottom row (red) first.
    std::vector<std::uint8_t> const bottomUp = {255, 0, 0, 255, 255, 0, 0, 128, 0, 0, 255, 255, 0, 255, 0, 0};
    App::WritePng(dir.File("a.png"), 2, 2, bottomUp);
    App::WritePng(dir.File("b.png"), 2, 2, bottomUp);
    int width = 0;
    int height = 0;
    auto const pixels = ReadPng(dir.File("a.png"), width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // The input's last eight bytes, blue and green, now lead. Green keeps its 255 beside an alpha
    // of 0, so colours are not multiplied by alpha.
    std::vector<std::uint8_t> const topDown = {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128};
    EXPECT_EQ(pixels, topDown);
    EXPECT_EQ(Bytes(dir.File("a.png")), Bytes(dir.File("b.png")));
}

TEST(PngWriterTest, AFrameThatCannotBeWrittenThrowsAndLeavesNoFile)
{
    TestSupport::TempDir dir;
    std::vector<std::uint8_t> const pixels(16, 0);
    // 16 bytes are right for 2x2 at four bytes a pixel, so only the missing folder can be at
    // fault; the 3x2 frame below would need 24.
    EXPECT_THROW(App::WritePng(dir.File("missing/a.png"), 2, 2, pixels), std::runtime_error);
    EXPECT_THROW(App::WritePng(dir.File("short.png"), 3, 2, pixels), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("short.png")));
}

TEST(PngWriterTest, AReaderOfTheOldFrameKeepsItWholeWhileTheNewOneIsWritten)
{
    TestSupport::TempDir dir;
    std::string const path = dir.File("frame.png");
    App::WritePng(path, 2, 2, std::vector<std::uint8_t>(16, 10));
    std::string const old = Bytes(path);
    std::ifstream reader(path, std::ios::binary); // a viewer that opened the file just before

    App::WritePng(path, 4, 4, std::vector<std::uint8_t>(64, 200));
    // Read only now, through the descriptor opened before the second write: a write into the same
    // file would show here.
    std::string const seen{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};
    EXPECT_EQ(seen, old) << "the new image replaces the file, it is not written into the one being read";
    int width = 0;
    int height = 0;
    ReadPng(path, width, height);
    EXPECT_EQ(width, 4);
    for (auto const& entry : std::filesystem::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "no temporary file is left: " << entry.path();
    }
}

// A frame given up part way (the run quitting) leaves the file there as it
// was, and nothing beside it.
TEST(PngWriterTest, AFrameGivenUpPartWayLeavesTheFileAsItWas)
{
    TestSupport::TempDir dir;
    std::string const path = dir.File("frame.png");
    App::WritePng(path, 2, 2, std::vector<std::uint8_t>(16, 10));
    std::string const old = Bytes(path);
    int asked = 0;
    // The callback answers true once and then false, so the writer goes on at the first question
    // and gives up at the second.
    bool const written = App::WritePngUnlessStopped(path, 64, 100, std::vector<std::uint8_t>(64 * 100 * 4, 200),
                                                    [&asked] { return ++asked < 2; });
    EXPECT_FALSE(written);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Bytes(path), old);
    // Counts every entry, whatever its name: only frame.png may be there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

} // namespace
