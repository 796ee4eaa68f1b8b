/*
 * Works out how many bytes GL reads for an uncompressed texture level, from a table of the format
 * and pixel type pairings it knows.
 */
#include "engine/renderer/TextureFormat.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace ZRenderer::TextureFormat {

std::optional<std::uint32_t> BytesPerPixel(std::uint32_t format, std::uint32_t pixelType)
{
    switch (pixelType) {
    case GL_UNSIGNED_BYTE:
        switch (format) {
        case GL_RGBA:
        case GL_BGRA_EXT: return 4;
        case GL_RGB: return 3;
        case GL_LUMINANCE_ALPHA: return 2;
        case GL_LUMINANCE:
        case GL_ALPHA: return 1;
        default: return std::nullopt;
        }
    // Packed types hold a whole pixel in 16 bits, so the type fixes the channels and only one
    // format matches.
    case GL_UNSIGNED_SHORT_5_6_5: return format == GL_RGB ? std::optional<std::uint32_t>(2) : std::nullopt;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: return format == GL_RGBA ? std::optional<std::uint32_t>(2) : std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<std::uint64_t> LevelByteCount(std::uint32_t format, std::uint32_t pixelType, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t rowAlignment)
{
    std::optional<std::uint32_t> const bytesPerPixel = BytesPerPixel(format, pixelType);
    // Settled first because height - 1 would wrap at zero.
    if (!bytesPerPixel || width == 0 || height == 0) {
        return bytesPerPixel ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    std::uint64_t const rowBytes = std::uint64_t{width} * *bytesPerPixel;
    // RGB bytes at 5 by 3 with alignment 4 make rows of 15 bytes, padded to 16: 16 * 2 + 15 = 47.
    return AlignedRowBytes(rowBytes, rowAlignment) * (height - 1) + rowBytes;
}

} // namespace ZRenderer::TextureFormat
