/*
 * Writes tiny RGBA frames into a temporary folder with App::WritePng, then judges it by the
 * decoded pixels, the raw file bytes, or the exception and the absent file.
 */
#include "ProcessHelpers.h"
#include "shell/PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    // The two rows change places while pixels within a row keep their order; the green pixel must
    // keep its colour even at alpha 0.
    std::vector<std::uint8_t> const topDown = {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128};
    EXPECT_EQ(pixels, topDown);
    EXPECT_EQ(Bytes(dir.File("a.png")), Bytes(dir.File("b.png")));
}

TEST(PngWriterTest, AFrameThatCannotBeWrittenThrowsAndLeavesNoFile)
{
    TestSupport::TempDir dir;
    // 16 bytes fit 2 x 2 x 4, so the first call fails on its absent folder, not its size; 3 x 2
    // needs 24.
    std::vector<std::uint8_t> const pixels(16, 0);
    EXPECT_THROW(App::WritePng(dir.File("missing/a.png"), 2, 2, pixels), std::runtime_error);
    EXPECT_THROW(App::WritePng(dir.File("short.png"), 3, 2, pixels), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("short.png")));
}

} // namespace
