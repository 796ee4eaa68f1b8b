/*
 * Lays out texture records field by field and builds solid-colour level data for them.
 * SolidLevel's result can go straight into a record's levels, which WriteTexture stores as they
 * are, so the caller keeps size, format and bytes in step.
 */
#include "assetwriter/TextureWriter.h"

#include "engine/renderer/TextureFormat.h"

#include <algorithm>
#include <stdexcept>

namespace AssetWriter {

namespace TextureFormat = ZRenderer::TextureFormat;

void WriteTexture(StreamWriter& out, TextureRecord const& record)
{
    out.WriteTypeIdentifier(TextureFormat::TypeIdentifier.data());
    out.WriteUInt32(record.compressed);
    out.WriteUInt32(0); // reserved
    // Only the count is replaced; the loop below still writes the levels there are.
    out.WriteUInt32(record.levelCount.value_or(static_cast<std::uint32_t>(record.levels.size())));
    out.WriteUInt32(record.width);
    out.WriteUInt32(record.height);
    out.WriteUInt32(record.magFilter);
    out.WriteUInt32(record.minFilter);
    out.WriteUInt32(record.format);
    out.WriteUInt32(record.pixelType);
    for (auto const& level : record.levels) {
        out.WriteUInt32(static_cast<std::uint32_t>(level.size()));
        out.WriteBytes(level);
    }
}

std::vector<unsigned char> SolidLevel(std::uint32_t format, std::uint32_t pixelType, std::uint32_t width,
                                      std::uint32_t height, std::vector<unsigned char> const& pixel)
{
    auto const bytesPerPixel = TextureFormat::BytesPerPixel(format, pixelType);
    // The empty result for an unsupported format must be caught first, as it cannot be
    // dereferenced.
    if (!bytesPerPixel || pixel.size() != *bytesPerPixel) {
        throw std::invalid_argument("pixel does not match the texture format");
    }
    std::size_t const rowBytes = std::size_t{width} * *bytesPerPixel;
    // Rows start on aligned offsets: five 3-byte pixels take 15 bytes, padded to 16 under an
    // alignment of 4, so row 2 starts at 32.
    auto const stride = static_cast<std::size_t>(TextureFormat::AlignedRowBytes(rowBytes, TextureFormat::DefaultRowAlignment));
    // The zero fill sets the row padding, which the loop below never touches.
    std::vector<unsigned char> level(*TextureFormat::LevelByteCount(format, pixelType, width, height), 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::copy(pixel.begin(), pixel.end(), level.begin() + static_cast<std::ptrdiff_t>(y * stride + x * pixel.size()));
        }
    }
    return level;
}

} // namespace AssetWriter
