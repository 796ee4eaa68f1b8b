#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The texture record inside asset streams, shared by the reader
// (OpenGLESTexture2D) and the asset writer so that the two cannot drift.
//
// Layout (little-endian): 16-byte type identifier; nine u32 header fields
// (compressed, reserved, level count, width, height, magnification filter,
// minification filter, format, pixel type); then per level a u32 byte length
// and that many bytes. Level L is max(1, width >> L) by max(1, height >> L).
namespace ZRenderer::TextureFormat {

constexpr std::array<unsigned char, 16> TypeIdentifier = {0xda, 0xda, 0xbb, 0xd9, 0x7a, 0xed, 0xf4, 0x4b,
                                                          0x9c, 0x91, 0xb4, 0x4f, 0xfa, 0x4b, 0x84, 0xd1};

constexpr char const* WrongTypeMessage = "Supplied file is not a texture for this platform.";

// GL's default unpack alignment: rows of uncompressed levels start on it.
constexpr std::uint32_t DefaultRowAlignment = 4;

constexpr std::uint32_t LevelDimension(std::uint32_t size, std::uint32_t level)
{
    std::uint32_t const shifted = level < 32 ? size >> level : 0;
    return shifted > 0 ? shifted : 1;
}

// A row's bytes rounded up to the row alignment.
constexpr std::uint64_t AlignedRowBytes(std::uint64_t rowBytes, std::uint64_t alignment)
{
    return alignment > 0 ? (rowBytes + alignment - 1) / alignment * alignment : rowBytes;
}

// Bytes per pixel of an uncompressed format and pixel type; empty for a
// pairing OpenGL ES 1.1 does not upload.
std::optional<std::uint32_t> BytesPerPixel(std::uint32_t format, std::uint32_t pixelType);

// Bytes GL reads for an uncompressed level: every row but the last padded to
// the row alignment. Empty for an unknown format and pixel type pairing.
std::optional<std::uint64_t> LevelByteCount(std::uint32_t format, std::uint32_t pixelType, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t rowAlignment = DefaultRowAlignment);

} // namespace ZRenderer::TextureFormat
