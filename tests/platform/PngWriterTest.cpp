/*
 * Writes small RGBA frames through the PNG writer and decodes them again with libpng to compare
 * size, row order and pixels. It also checks that equal input gives equal files, and that failed
 * writes throw.
 */
#include "platform/PngWriter.h"
#include "support/TempDir.h"

#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Reads an 8-bit RGBA PNG into rows top-first.
std::vector<std::uint8_t> ReadPng(std::string const& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path);
    }
    // Set after the header is read, which fills in the file's own format, and before the buffer is
    // sized, since PNG_IMAGE_SIZE depends on it: 2 x 2 pixels at 4 bytes make 16.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

std::string Bytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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
    // The two 8-byte rows have changed places while the pixels within each keep their order. The
    // green pixel keeps its colour at alpha 0, so nothing was premultiplied.
    std::vector<std::uint8_t> const topDown = {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 128};
    EXPECT_EQ(pixels, topDown);
    EXPECT_EQ(Bytes(dir.File("a.png")), Bytes(dir.File("b.png")));
}

TEST(PngWriterTest, AFrameThatCannotBeWrittenThrowsAndLeavesNoFile)
{
    TestSupport::TempDir dir;
    // Sixteen bytes fill a 2 x 2 frame, so the first call can fail on its missing folder alone; 3
    // x 2 would need 24.
    std::vector<std::uint8_t> const pixels(16, 0);
    EXPECT_THROW(App::WritePng(dir.File("missing/a.png"), 2, 2, pixels), std::runtime_error);
    EXPECT_THROW(App::WritePng(dir.File("short.png"), 3, 2, pixels), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.File("short.png")));
}

} // namespace
