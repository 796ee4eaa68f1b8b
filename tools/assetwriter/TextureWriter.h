#pragma once

#include "assetwriter/StreamWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace AssetWriter {

// One texture record as the game reads it. GL enums are stored as numbers
// (0x2601 GL_LINEAR, 0x1908 GL_RGBA, 0x1401 GL_UNSIGNED_BYTE, ...).
struct TextureRecord {
    std::uint32_t compressed = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t magFilter = 0x2601;
    std::uint32_t minFilter = 0x2601;
    std::uint32_t format = 0x1908;
    std::uint32_t pixelType = 0x1401;
    std::vector<std::vector<unsigned char>> levels;
    // Written in place of levels.size() when set, for damaged records.
    std::optional<std::uint32_t> levelCount;
};

// Appends the record: type identifier, header, then each level's length and bytes.
void WriteTexture(StreamWriter& out, TextureRecord const& record);

// An uncompressed level of the given size filled with one pixel's bytes, rows
// padded to GL's default unpack alignment. Throws std::invalid_argument for a
// format and pixel type the game cannot upload.
std::vector<unsigned char> SolidLevel(std::uint32_t format, std::uint32_t pixelType, std::uint32_t width,
                                      std::uint32_t height, std::vector<unsigned char> const& pixel);

} // namespace AssetWriter
