#include "engine/renderer/OpenGLESTexture2D.h"

#include "engine/renderer/CurrentGL.h"
#include "engine/renderer/PalettedTexture.h"
#include "engine/renderer/TextureFormat.h"
#include "util/AssetStream.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace ZRenderer {

namespace {

struct TextureHeader {
    std::uint32_t compressed;
    std::uint32_t reserved;
    std::uint32_t levelCount;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t magFilter;
    std::uint32_t minFilter;
    std::uint32_t format;
    std::uint32_t pixelType;
};

TextureHeader ReadHeader(ZUtil::BinaryReader& reader)
{
    TextureHeader header{};
    for (std::uint32_t* field : {&header.compressed, &header.reserved, &header.levelCount, &header.width,
                                 &header.height, &header.magFilter, &header.minFilter, &header.format,
                                 &header.pixelType}) {
        *field = reader.ReadUInt32();
    }
    return header;
}

std::vector<unsigned char> ReadLevelBytes(ZUtil::BinaryReader& reader)
{
    std::uint32_t const length = reader.ReadUInt32();
    // Every level holds at least one pixel, so an empty one is damaged data.
    if (length == 0) {
        throw ZUtil::InvalidDataException("Texture level of 0 bytes.");
    }
    // The reader takes an int; a length beyond the byte-block cap is refused
    // here before it could turn negative.
    if (length > ZUtil::AssetStream::MaxByteVectorLength) {
        throw ZUtil::LengthOutOfBounds(length, ZUtil::AssetStream::MaxByteVectorLength);
    }
    return reader.ReadByteVector(static_cast<int>(length));
}

// Errors left by earlier calls must not be blamed on this upload.
void ClearGLErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

ZUtil::OpenGLESException UploadFailure(GLenum error)
{
    return ZUtil::OpenGLESException((boost::format("Texture upload failed: GL error 0x%1$04x") % error).str());
}

void ThrowOnGLError()
{
    GLenum const error = glGetError();
    if (error != GL_NO_ERROR) {
        ClearGLErrors();
        throw UploadFailure(error);
    }
}

void CheckRawLevelSize(TextureHeader const& header, std::uint32_t width, std::uint32_t height, std::size_t byteCount)
{
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    auto const needed = TextureFormat::LevelByteCount(header.format, header.pixelType, width, height,
                                                      static_cast<std::uint32_t>(alignment));
    if (!needed) {
        throw ZUtil::NotSupportedException(
            (boost::format("Unsupported texture format 0x%1$04x with pixel type 0x%2$04x.") % header.format %
             header.pixelType)
                .str());
    }
    if (byteCount < *needed) {
        throw ZUtil::InvalidDataException((boost::format("Texture level of %1%x%2% holds %3% bytes; it needs %4%.") %
                                           width % height % byteCount % *needed)
                                              .str());
    }
}

// Desktop OpenGL takes BGRA only as the order texels come in, keeping them
// as RGBA; OpenGL ES keeps them as they come.
GLint InternalFormat(std::uint32_t format, bool desktop)
{
    return static_cast<GLint>(desktop && format == GL_BGRA_EXT ? GL_RGBA : format);
}

// Desktop OpenGL's ETC2 (4.3, or ES3 compatibility), which decodes every
// ETC1 block as ETC1 does.
constexpr GLenum CompressedRGB8ETC2 = 0x9274;

// A level of the texture's raw texels of width x height, rows as packed as
// the unpack alignment says.
void UploadTexels(std::uint32_t level, GLint internalFormat, std::uint32_t width, std::uint32_t height,
                  std::uint32_t format, std::uint32_t pixelType, unsigned char const* bytes)
{
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internalFormat, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, format, pixelType, bytes);
}

// A paletted level, decoded as OpenGL ES decodes it: level 0 only, of
// exactly the bytes its size needs (OpenGL ES refuses the rest).
void UploadPalettedLevel(TextureHeader const& header, std::uint32_t level, std::uint32_t width, std::uint32_t height,
                         std::vector<unsigned char> const& bytes)
{
    std::optional<PalettedTexture::Texels> const texels =
        level == 0 ? PalettedTexture::Decode(header.format, width, height, bytes) : std::nullopt;
    if (!texels) {
        throw UploadFailure(GL_INVALID_VALUE);
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    UploadTexels(level, static_cast<GLint>(texels->format), width, height, texels->format, texels->pixelType,
                 texels->bytes.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// A compressed level as the current context takes it: OpenGL ES 1.1's own
// formats go to desktop OpenGL as ETC2, or decoded.
void UploadCompressedLevel(TextureHeader const& header, std::uint32_t level, std::uint32_t width,
                           std::uint32_t height, std::vector<unsigned char> const& bytes, bool desktop)
{
    if (desktop && PalettedTexture::IsPaletted(header.format)) {
        UploadPalettedLevel(header, level, width, height, bytes);
        return;
    }
    GLenum const format = desktop && header.format == GL_ETC1_RGB8_OES ? CompressedRGB8ETC2 : header.format;
    // GL checks the byte count against the compressed format itself.
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), format, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height), 0, static_cast<GLsizei>(bytes.size()), bytes.data());
}

void UploadLevel(TextureHeader const& header, std::uint32_t level, std::vector<unsigned char> const& bytes,
                 bool desktop)
{
    std::uint32_t const width = TextureFormat::LevelDimension(header.width, level);
    std::uint32_t const height = TextureFormat::LevelDimension(header.height, level);
    ClearGLErrors();
    if (header.compressed != 0) {
        UploadCompressedLevel(header, level, width, height, bytes, desktop);
    } else {
        CheckRawLevelSize(header, width, height, bytes.size());
        UploadTexels(level, InternalFormat(header.format, desktop), width, height, header.format, header.pixelType,
                     bytes.data());
    }
    ThrowOnGLError();
}

// Level 0's opaque and fully transparent texels, for the formats whose alpha
// is read simply; both empty when unknown.
struct TexelAlpha {
    std::vector<bool> opaque;
    std::vector<bool> seeThrough;
};

TexelAlpha FindTexelAlpha(TextureHeader const& header, std::vector<unsigned char> const& bytes)
{
    std::size_t const texels = std::size_t{header.width} * header.height;
    // Minified mipmaps read other levels than this one.
    if (header.compressed != 0 || (header.minFilter != GL_NEAREST && header.minFilter != GL_LINEAR)) {
        return {};
    }
    switch (header.format) {
    case GL_RGB:
    case GL_LUMINANCE:
        return {std::vector<bool>(texels, true), {}};
    case GL_RGBA:
        if (header.pixelType == GL_UNSIGNED_BYTE && bytes.size() >= texels * 4) {
            // Four-byte texels leave no row padding.
            TexelAlpha alpha{std::vector<bool>(texels), std::vector<bool>(texels)};
            for (std::size_t i = 0; i < texels; ++i) {
                alpha.opaque[i] = bytes[4 * i + 3] == 0xff;
                alpha.seeThrough[i] = bytes[4 * i + 3] == 0;
            }
            return alpha;
        }
        return {};
    default:
        return {};
    }
}

// The texels that sampling strictly between two coordinates can give any
// weight, by linear or nearest filtering: a sample at texel position p reads
// floor(p - 0.5) and the one after it. Pixel centres lie inside the quad, so
// its samples stay inside the coordinates of its corners, and a texel that
// only an end could reach gets no weight there. Clamped to the edge, as the
// wrap mode does, for coordinates near the texture: far out, a rasteriser's
// sums and conversions to whole texels need not clamp the way the rule says
// (a software one samples the far edge at -1e30), so nothing is claimed.
bool TexelRange(float low, float high, std::uint32_t size, std::uint32_t& first, std::uint32_t& last)
{
    constexpr float Reach = 16.0f; // texture sizes from the texture's edges
    if (!(std::fabs(low) <= Reach) || !(std::fabs(high) <= Reach) || size == 0) {
        return false;
    }
    double const s = size;
    auto const clamp = [&](double texel) { return static_cast<std::uint32_t>(std::clamp(texel, 0.0, s - 1.0)); };
    first = clamp(std::floor(std::min(low, high) * s - 0.5));
    last = clamp(std::ceil(std::max(low, high) * s - 0.5));
    return true;
}

// Releases a texture name unless the load that made it completes.
class PendingTextureName {
public:
    PendingTextureName()
    {
        glGenTextures(1, &m_Name);
        if (m_Name == 0) {
            throw ZUtil::OpenGLESException();
        }
    }
    ~PendingTextureName()
    {
        if (m_Name != 0) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &m_Name);
        }
    }
    PendingTextureName(PendingTextureName const&) = delete;
    PendingTextureName& operator=(PendingTextureName const&) = delete;

    GLuint Get() const { return m_Name; }
    GLuint Release() { return std::exchange(m_Name, 0); }

private:
    GLuint m_Name = 0;
};

} // namespace

OpenGLESTexture2D::OpenGLESTexture2D(ZUtil::BinaryReader& reader)
{
    reader.ReadTypeIdentifier(TextureFormat::TypeIdentifier, TextureFormat::WrongTypeMessage);
    TextureHeader const header = ReadHeader(reader);

    PendingTextureName name;
    glBindTexture(GL_TEXTURE_2D, name.Get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(header.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(header.minFilter));
    m_WrapS = GL_CLAMP_TO_EDGE;
    m_WrapT = GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(m_WrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(m_WrapT));
    m_Width = header.width;
    m_Height = header.height;

    bool const desktop = IsDesktopGLCurrent();
    for (std::uint32_t level = 0; level < header.levelCount; ++level) {
        // Each level's bytes are released once uploaded.
        std::vector<unsigned char> const bytes = ReadLevelBytes(reader);
        UploadLevel(header, level, bytes, desktop);
        if (level == 0) {
            TexelAlpha alpha = FindTexelAlpha(header, bytes);
            m_OpaqueTexels = std::move(alpha.opaque);
            m_SeeThroughTexels = std::move(alpha.seeThrough);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    m_Name = name.Release();
}

bool OpenGLESTexture2D::IsOpaque(float u0, float v0, float u1, float v1) const
{
    return AllSet(m_OpaqueTexels, u0, v0, u1, v1);
}

bool OpenGLESTexture2D::IsSeeThrough(float u0, float v0, float u1, float v1) const
{
    return AllSet(m_SeeThroughTexels, u0, v0, u1, v1);
}

bool OpenGLESTexture2D::AllSet(std::vector<bool> const& texels, float u0, float v0, float u1, float v1) const
{
    std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (texels.empty() || !TexelRange(u0, u1, m_Width, x0, x1) || !TexelRange(v0, v1, m_Height, y0, y1)) {
        return false;
    }
    for (std::uint32_t y = y0; y <= y1; ++y) {
        for (std::uint32_t x = x0; x <= x1; ++x) {
            if (!texels[std::size_t{y} * m_Width + x]) {
                return false;
            }
        }
    }
    return true;
}

OpenGLESTexture2D::~OpenGLESTexture2D()
{
    if (m_Name != 0) {
        glDeleteTextures(1, &m_Name);
        m_Name = 0;
    }
}

} // namespace ZRenderer
