#pragma once

#include <cstdint>
#include <vector>

namespace ZUtil {
class BinaryReader;
}

namespace ZRenderer {

// One 2D texture loaded from a texture record at the reader's position. It
// owns its GL texture name; assets that load textures share them.
class OpenGLESTexture2D {
public:
    // Reads one record and uploads its levels; the reader is left after the
    // last level. Throws ZUtil::InvalidDataException for a record of another
    // type or a level too small for its size and format (an empty one included),
    // ZUtil::NotSupportedException for an uncompressed format and pixel type
    // that cannot be uploaded, ZUtil::OpenGLESException when GL refuses a name
    // or an upload, and whatever the reader throws for a short stream. No GL
    // texture outlives a failed load.
    explicit OpenGLESTexture2D(ZUtil::BinaryReader& reader);
    ~OpenGLESTexture2D();
    OpenGLESTexture2D(OpenGLESTexture2D const&) = delete;
    OpenGLESTexture2D& operator=(OpenGLESTexture2D const&) = delete;

    std::uint32_t GetName() const { return m_Name; }
    std::uint32_t GetWidth() const { return m_Width; }
    std::uint32_t GetHeight() const { return m_Height; }

    // Whether every texel that drawing with texture coordinates inside
    // [u0, u1] x [v0, v1] can read from level 0 is fully opaque, the
    // neighbours that linear filtering blends in included. Known for raw
    // RGBA bytes and formats without alpha; false for the rest.
    bool IsOpaque(float u0, float v0, float u1, float v1) const;
    // The same for fully transparent (alpha 0): blended, such texels leave
    // the pixels below as they were. False for formats without alpha.
    bool IsSeeThrough(float u0, float v0, float u1, float v1) const;

private:
    std::uint32_t m_Name = 0;
    std::uint32_t m_Width = 0;
    std::uint32_t m_Height = 0;
    std::uint32_t m_WrapS = 0;
    std::uint32_t m_WrapT = 0;
    bool AllSet(std::vector<bool> const& texels, float u0, float v0, float u1, float v1) const;

    // Level 0's opaque and fully transparent texels, a bit each, row by row;
    // empty when unknown.
    std::vector<bool> m_OpaqueTexels;
    std::vector<bool> m_SeeThroughTexels;
};

} // namespace ZRenderer
