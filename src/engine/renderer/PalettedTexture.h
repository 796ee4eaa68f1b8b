#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ZRenderer::PalettedTexture {

// OpenGL ES 1.1's paletted formats (GL_PALETTE4_RGB8_OES to
// GL_PALETTE8_RGB5_A1_OES), which desktop OpenGL lacks: a level of one is
// decoded here and uploaded as the raw texels OpenGL ES decodes it to.
bool IsPaletted(std::uint32_t format);

// Raw texels: GL's format and pixel type, rows packed without padding.
struct Texels {
    std::uint32_t format;
    std::uint32_t pixelType;
    std::uint32_t bytesPerTexel;
    std::vector<unsigned char> bytes;
};

// The level of width x height in a paletted format: its palette, then one
// index a texel (two to a byte for 16 colours, the first in the high half),
// rows unpadded. None when the bytes are not the count the format needs,
// which OpenGL ES refuses too.
std::optional<Texels> Decode(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                             std::vector<unsigned char> const& bytes);

} // namespace ZRenderer::PalettedTexture
