/*
 * Expands a paletted texture level into plain texels by looking up each index in the palette
 * stored ahead of it. LayoutOf is the one table of known formats: IsPaletted asks only whether a
 * format is in it, and Decode takes from it the palette size and texel layout, which fix where the
 * indices start and how many bytes the level must have.
 */
#include "engine/renderer/PalettedTexture.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>

namespace ZRenderer::PalettedTexture {

namespace {

struct Layout {
    std::uint32_t colours;
    std::uint32_t format;
    std::uint32_t pixelType;
    std::uint32_t bytesPerTexel;
};

std::optional<Layout> LayoutOf(std::uint32_t format)
{
    switch (format) {
    case GL_PALETTE4_RGB8_OES: return Layout{16, GL_RGB, GL_UNSIGNED_BYTE, 3};
    case GL_PALETTE4_RGBA8_OES: return Layout{16, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case GL_PALETTE4_R5_G6_B5_OES: return Layout{16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case GL_PALETTE4_RGBA4_OES: return Layout{16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2};
    case GL_PALETTE4_RGB5_A1_OES: return Layout{16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
    case GL_PALETTE8_RGB8_OES: return Layout{256, GL_RGB, GL_UNSIGNED_BYTE, 3};
    case GL_PALETTE8_RGBA8_OES: return Layout{256, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case GL_PALETTE8_R5_G6_B5_OES: return Layout{256, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case GL_PALETTE8_RGBA4_OES: return Layout{256, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2};
    case GL_PALETTE8_RGB5_A1_OES: return Layout{256, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2};
    default: return std::nullopt;
    }
}

} // namespace

bool IsPaletted(std::uint32_t format) { return LayoutOf(format).has_value(); }

std::optional<Texels> Decode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                             std::vector<unsigned char> const& bytes)
{
    std::optional<Layout> const layout = LayoutOf(format);
    if (!layout) {
        return std::nullopt;
    }
    // Widened before multiplying, so that a large size cannot wrap in 32 bits and pass the length
    // check below.
    std::uint64_t const texels = std::uint64_t{width} * height;
    std::uint64_t const paletteBytes = std::uint64_t{layout->colours} * layout->bytesPerTexel;
    // Four-bit indices run on across rows, so only the last byte can be half used: 3 x 3 texels
    // take (9 + 1) / 2 = 5 bytes.
    std::uint64_t const indexBytes = layout->colours == 16 ? (texels + 1) / 2 : texels;
    if (bytes.size() != paletteBytes + indexBytes) {
        return std::nullopt;
    }
    Texels decoded{layout->format, layout->pixelType, layout->bytesPerTexel,
                   std::vector<unsigned char>(texels * layout->bytesPerTexel)};
    unsigned char const* const indices = bytes.data() + paletteBytes;
    for (std::uint64_t i = 0; i < texels; ++i) {
        // For 16 colours, a byte 0x2f gives entry 2 to the even texel and entry 15 to the odd one.
        // No index can pass the palette's end, as four bits reach 15 and a byte 255.
        unsigned const index = layout->colours == 16 ? (indices[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0f : indices[i];
        std::memcpy(decoded.bytes.data() + i * layout->bytesPerTexel, bytes.data() + index * layout->bytesPerTexel,
                    layout->bytesPerTexel);
    }
    return decoded;
}

} // namespace ZRenderer::PalettedTexture
