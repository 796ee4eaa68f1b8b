/*
 * Builds texture records in memory, loads them through a BinaryReader into OpenGL ES textures and
 * judges the result from outside: by pixels read back after drawing, the GL error, the number of
 * live texture names and the place where the reader stopped. StreamOf writes a record and a
 * sentinel, ReaderOver wraps the bytes, and DrawTexture shows the loaded texture. Damaged records
 * come from a table of functions that write them and check the exception. The last test asks which
 * texture ranges are wholly opaque or wholly transparent.
 */
#include "assetwriter/TextureWriter.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureFormat.h"
#include "support/GLTest.h"
#include "support/TempDir.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using AssetWriter::SolidLevel;
using AssetWriter::TextureRecord;
using TestSupport::Pixel;

namespace {

constexpr std::uint32_t Sentinel = 0x5EAF00D5;

std::unique_ptr<ZUtil::BinaryReader> ReaderOver(AssetWriter::StreamWriter const& writer)
{
    // The bytes are copied into a stream that the reader owns, so the writer may be a temporary
    // that dies after the call.
    auto const& bytes = writer.GetBytes();
    return std::make_unique<ZUtil::BinaryReader>(
        std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
}

// A record followed by a sentinel, to see where the reader stops.
AssetWriter::StreamWriter StreamOf(TextureRecord const& record)
{
    AssetWriter::StreamWriter writer;
    AssetWriter::WriteTexture(writer, record);
    writer.WriteUInt32(Sentinel);
    return writer;
}

// Names bound at least once are textures; a fresh context has none.
int LiveTextureCount()
{
    // glIsTexture denies name 0, so counting starts at 1. Names from 64 up are not seen, which
    // suits tests that make only a few textures.
    int count = 0;
    for (GLuint name = 1; name < 64; ++name) {
        count += glIsTexture(name) == GL_TRUE ? 1 : 0;
    }
    return count;
}

GLint TexParameter(GLenum name)
{
    // Answers for the texture bound at the moment, so the caller binds it first.
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

class TextureTest : public TestSupport::GLTest {
protected:
    // Draws the texture over the pixel rectangle, replacing the fragment
    // colour (and, for alpha textures, only its alpha) with the texel.
    void DrawTexture(GLuint name, float x, float y, float w, float h)
    {
        UsePixelProjection();
        ZRenderer::RenderState state(renderer);
        state.vertexArray = true;
        state.textureCoordArray[0] = true;
        state.texture2D[0] = true;
        renderer.SetRenderState(state);
        // The corners go bottom left, bottom right, top left, top right, with texture row 0 at the
        // bottom. GL keeps only pointers to these arrays, so the quad must be drawn before the
        // function returns.
        GLfloat const vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h};
        GLfloat const coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        // With GL_REPLACE an alpha texture leaves red, green and blue as the fragment has them,
        // here the white set below.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBindTexture(GL_TEXTURE_2D, name);
        renderer.DrawQuad();
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    ZRenderer::Renderer renderer;
};

struct FormatCase {
    char const* name;
    GLenum format;
    // The level's pixel bytes and the framebuffer pixel they draw as.
    std::function<std::vector<unsigned char>(int level)> pixel;
    std::function<Pixel(int level)> drawn;
};

// Each level gets its own shade, so a drawn pixel tells its level: level 0 is 20, level 3 is 125,
// and level 6 is 230, still within a byte.
unsigned char Shade(int level) { return static_cast<unsigned char>(20 + level * 35); }

TEST_F(TextureTest, MipmappedLevelsOfRgbaRgbAndAlphaUploadAndDrawFromAGzipStream)
{
    // GL fills in what a format lacks: RGB draws with alpha 255, and ALPHA changes only the alpha
    // of the white fragment.
    FormatCase const cases[] = {
        {"RGBA", GL_RGBA, [](int l) { return std::vector<unsigned char>{Shade(l), 0, 255, 200}; },
         [](int l) { return Pixel(Shade(l), 0, 255, 200); }},
        {"RGB", GL_RGB, [](int l) { return std::vector<unsigned char>{0, Shade(l), 90}; },
         [](int l) { return Pixel(0, Shade(l), 90, 255); }},
        {"ALPHA", GL_ALPHA, [](int l) { return std::vector<unsigned char>{Shade(l)}; },
         [](int l) { return Pixel(255, 255, 255, Shade(l)); }},
    };
    TestSupport::TempDir folder;
    for (FormatCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 x 16 with 7 levels: 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1. A level
        // of the wrong size would leave the texture incomplete and undrawn.
        TextureRecord record;
        record.width = 64;
        record.height = 16;
        record.magFilter = GL_NEAREST;
        // Takes one texel of one level without blending, so the expected colours are exact.
        record.minFilter = GL_NEAREST_MIPMAP_NEAREST;
        record.format = c.format;
        for (std::uint32_t level = 0; level < 7; ++level) {
            // A side never falls below 1: at level 5, 16 >> 5 is 0 and becomes 1, while 64 >> 5 is
            // 2.
            record.levels.push_back(SolidLevel(c.format, GL_UNSIGNED_BYTE, std::max(1u, 64u >> level),
                                               std::max(1u, 16u >> level), c.pixel(static_cast<int>(level))));
        }
        std::string const path = folder.File(std::string(c.name) + ".tex");
        StreamOf(record).SaveGzip(path);

        auto reader = ZUtil::BinaryReader::OpenGzipFile(path);
        ZRenderer::OpenGLESTexture2D texture(*reader);
        EXPECT_EQ(reader->ReadUInt32(), Sentinel);
        EXPECT_NE(texture.GetName(), 0u);
        EXPECT_EQ(texture.GetWidth(), 64u);
        EXPECT_EQ(texture.GetHeight(), 16u);

        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // GL picks the level by how much the texture shrinks: drawn 8 wide, 64 / 8 = 2^3 gives
        // level 3; drawn 1 wide, 64 = 2^6 gives level 6. The three rectangles do not overlap, so
        // one clear serves them all.
        DrawTexture(texture.GetName(), 0, 40, 64, 16); // level 0
        DrawTexture(texture.GetName(), 0, 0, 8, 2);    // 8 times smaller: level 3
        DrawTexture(texture.GetName(), 20, 0, 1, 1);   // level 6
        EXPECT_EQ(PixelAt(30, 48), c.drawn(0));
        EXPECT_EQ(PixelAt(4, 1), c.drawn(3));
        EXPECT_EQ(PixelAt(20, 0), c.drawn(6));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, CompressedLevelsUploadAsTheyStand)
{
    // ETC1: one 8-byte block per 4 x 4 pixels. Base colour (15, 0, 0) in
    // four bits, modifier table 0, every pixel index 0 (+2): (255, 2, 2).
    std::vector<unsigned char> const block = {0xFF, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    TextureRecord record;
    record.compressed = 1;
    record.width = 8;
    record.height = 8;
    record.format = GL_ETC1_RGB8_OES;
    std::vector<unsigned char> level0;
    // 8 x 8 pixels are 2 x 2 blocks, so the level holds 4 * 8 = 32 bytes.
    for (int i = 0; i < 4; ++i) {
        level0.insert(level0.end(), block.begin(), block.end());
    }
    record.levels = {level0};
    auto reader = ReaderOver(StreamOf(record));
    ZRenderer::OpenGLESTexture2D texture(*reader);
    EXPECT_EQ(reader->ReadUInt32(), Sentinel);

    DrawTexture(texture.GetName(), 0, 0, 8, 8);
    EXPECT_EQ(PixelAt(5, 5), Pixel(255, 2, 2, 255));
}

// Texels of OpenGL ES's own formats, which desktop OpenGL keeps otherwise
// (BGRA) or lacks (the paletted ones), draw the same on both kinds of
// context: the suite runs the renderer's tests on each.
TEST_F(TextureTest, TexelsOfOpenGLESFormatsDrawAsOpenGLESDrawsThem)
{
    // The palette's colour i of 3 or 4 bytes a colour, or of a 16-bit one.
    auto const palette = [](std::size_t colours, std::vector<unsigned char> (*colour)(std::size_t)) {
        // colour is a plain function pointer, so only lambdas that capture nothing can be passed.
        std::vector<unsigned char> bytes;
        for (std::size_t i = 0; i < colours; ++i) {
            std::vector<unsigned char> const c = colour(i);
            bytes.insert(bytes.end(), c.begin(), c.end());
        }
        return bytes;
    };
    // Each of the 16 indices has its own colour, so a misread index shows: 1 gives (16, 239, 7)
    // and 15 gives (240, 15, 7).
    auto const rgb8 = [](std::size_t i) {
        return std::vector<unsigned char>{static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 16),
                                          7};
    };
    auto const rgba8 = [](std::size_t i) {
        return std::vector<unsigned char>{static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                                          static_cast<unsigned char>(i / 2), 255};
    };
    // Red in 5:6:5, the rest black.
    auto const red565 = [](std::size_t i) {
        // Only index 3 is red, with the five top bits set. The value is copied in the machine's
        // byte order, which is how GL reads 16-bit colours.
        std::uint16_t const value = i == 3 ? 0xF800 : 0;
        std::vector<unsigned char> bytes(2);
        std::memcpy(bytes.data(), &value, 2);
        return bytes;
    };
    auto const concat = [](std::vector<unsigned char> a, std::vector<unsigned char> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        char const* name;
        std::uint32_t compressed;
        GLenum format;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<unsigned char> bytes;
        std::vector<Pixel> texels; // rows from the first up
    };
    // Expected texels are in RGBA order, so the BGRA bytes 10, 20, 200, 255 come out as (200, 20,
    // 10, 255). A paletted level is the palette followed by the indices: 12 34 5F holds 1, 2, 3
    // for the first row and 4, 5, 15 for the second, so the middle byte serves both rows. In the
    // single byte 30 the high half picks colour 3, the red one, and the low half is unused.
    Case const cases[] = {
        {"BGRA", 0, GL_BGRA_EXT, 2, 1, {10, 20, 200, 255, 200, 100, 0, 128},
         {Pixel(200, 20, 10, 255), Pixel(0, 100, 200, 128)}},
        // Six 4-bit indices, the first of a byte in its high half, rows unpadded.
        {"16 colours of RGB8, rows of an odd width", 1, GL_PALETTE4_RGB8_OES, 3, 2,
         concat(palette(16, rgb8), {0x12, 0x34, 0x5F}),
         {Pixel(16, 239, 7, 255), Pixel(32, 223, 7, 255), Pixel(48, 207, 7, 255), Pixel(64, 191, 7, 255),
          Pixel(80, 175, 7, 255), Pixel(240, 15, 7, 255)}},
        {"256 colours of RGBA8", 1, GL_PALETTE8_RGBA8_OES, 2, 2, concat(palette(256, rgba8), {0, 100, 200, 255}),
         {Pixel(0, 255, 0, 255), Pixel(100, 155, 50, 255), Pixel(200, 55, 100, 255), Pixel(255, 0, 127, 255)}},
        {"16 colours of 5:6:5, one texel", 1, GL_PALETTE4_R5_G6_B5_OES, 1, 1, concat(palette(16, red565), {0x30}),
         {Pixel(255, 0, 0, 255)}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TextureRecord record;
        record.compressed = c.compressed;
        record.width = c.width;
        record.height = c.height;
        record.magFilter = GL_NEAREST;
        record.minFilter = GL_NEAREST;
        record.format = c.format;
        record.levels = {c.bytes};
        auto reader = ReaderOver(StreamOf(record));
        ZRenderer::OpenGLESTexture2D texture(*reader);
        EXPECT_EQ(reader->ReadUInt32(), Sentinel);

        // Each texel drawn over 4 x 4 pixels.
        glClear(GL_COLOR_BUFFER_BIT);
        DrawTexture(texture.GetName(), 0, 0, 4.0f * static_cast<float>(c.width), 4.0f * static_cast<float>(c.height));
        for (std::uint32_t i = 0; i < c.texels.size(); ++i) {
            // The middle of the texel's 4 x 4 square: texel 4 of a texture 3 wide is column 1 of
            // row 1, read at (6, 6).
            int const x = static_cast<int>(i % c.width) * 4 + 2;
            int const y = static_cast<int>(i / c.width) * 4 + 2;
            EXPECT_EQ(PixelAt(x, y), c.texels[i]) << "texel " << i;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, RecordWithoutLevelsStillSetsFiltersAndClampsBothAxes)
{
    // No level is added, so there are no pixels to upload. None of the values expected below is
    // GL's default, so each one shows that it was set.
    TextureRecord record;
    record.width = 32;
    record.height = 8;
    record.magFilter = GL_NEAREST;
    record.minFilter = GL_LINEAR_MIPMAP_NEAREST;
    auto reader = ReaderOver(StreamOf(record));
    ZRenderer::OpenGLESTexture2D texture(*reader);
    EXPECT_EQ(reader->ReadUInt32(), Sentinel);

    ASSERT_NE(texture.GetName(), 0u);
    glBindTexture(GL_TEXTURE_2D, texture.GetName());
    EXPECT_EQ(TexParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, TextureReleasesItsNameWhenItGoes)
{
    TextureRecord record;
    record.width = 1;
    record.height = 1;
    record.levels = {SolidLevel(GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, {1, 2, 3, 4})};
    auto reader = ReaderOver(StreamOf(record));
    auto texture = std::make_unique<ZRenderer::OpenGLESTexture2D>(*reader);
    // The context starts without textures, so the count is this texture alone.
    EXPECT_EQ(LiveTextureCount(), 1);
    texture.reset();
    EXPECT_EQ(LiveTextureCount(), 0);
}

TEST_F(TextureTest, RecordOfAnotherTypeIsRefusedBeforeAnyGLCall)
{
    TextureRecord record;
    // 7 serves as a mark: the field follows the 16 identifier bytes, so reading it afterwards
    // proves that only the identifier was consumed.
    record.compressed = 7;
    AssetWriter::StreamWriter writer = StreamOf(record);
    // Flips one bit in the identifier's last byte, so a comparison that stops early would accept
    // the record.
    writer.GetBytes()[15] ^= 0x01;
    auto reader = ReaderOver(writer);
    try {
        ZRenderer::OpenGLESTexture2D texture(*reader);
        FAIL() << "a foreign record was accepted";
    } catch (ZUtil::InvalidDataException const& e) {
        EXPECT_STREQ(e.what(), "Supplied file is not a texture for this platform.");
    }
    EXPECT_EQ(reader->ReadUInt32(), 7u) << "the reader should stand right after the identifier";
    EXPECT_EQ(LiveTextureCount(), 0);
}

// damage also writes the record, since some faults belong in its fields before writing and others
// in the bytes after it. expectThrow then loads the result and judges the exception.
struct FailureCase {
    char const* name;
    std::function<void(TextureRecord&, AssetWriter::StreamWriter&)> damage;
    std::function<void(ZUtil::BinaryReader&)> expectThrow;
};

// The exception, its message and, when given, the reason a player is told
// (in words, ending in no full stop of its own: the message it goes into
// ends with one).
template <typename Exception>
std::function<void(ZUtil::BinaryReader&)> Throws(std::string const& message = "", std::string const& reason = "")
{
    // Message and reason are captured by value, since the returned function outlives the
    // arguments. An empty one is not compared. An exception of another type is not caught here and
    // fails the test through GoogleTest.
    return [message, reason](ZUtil::BinaryReader& reader) {
        try {
            ZRenderer::OpenGLESTexture2D texture(reader);
            ADD_FAILURE() << "the record loaded";
        } catch (Exception const& e) {
            if (!message.empty()) {
                EXPECT_EQ(std::string(e.what()), message);
            }
            if (!reason.empty()) {
                EXPECT_EQ(ZUtil::ReasonOf(e), reason);
            }
        }
    };
}

// For faults in the record's own fields: change runs first, then the record is written as usual.
std::function<void(TextureRecord&, AssetWriter::StreamWriter&)> Record(std::function<void(TextureRecord&)> change)
{
    return [change](TextureRecord& record, AssetWriter::StreamWriter& writer) {
        change(record);
        AssetWriter::WriteTexture(writer, record);
    };
}

TEST_F(TextureTest, DamagedRecordsFailWithoutLeavingATexture)
{
    // No sentinel follows these records, so a load that asks for more than was written meets the
    // end of the stream.
    FailureCase const cases[] = {
        {"stream ends inside a level",
         [](TextureRecord& record, AssetWriter::StreamWriter& writer) {
             AssetWriter::WriteTexture(writer, record);
             // The last level is 2 x 2 RGBA, 16 bytes, so 6 of them remain.
             writer.GetBytes().resize(writer.GetBytes().size() - 10);
         },
         Throws<ZUtil::UnexpectedEndOfFileException>()},
        {"level count beyond the levels present", Record([](TextureRecord& r) { r.levelCount = 3; }),
         Throws<ZUtil::UnexpectedEndOfFileException>()},
        {"level of length 0", Record([](TextureRecord& r) { r.levels[1].clear(); }),
         Throws<ZUtil::InvalidDataException>("Texture level of 0 bytes.", "Texture level of 0 bytes")},
        {"level length beyond the byte-block cap",
         [](TextureRecord& record, AssetWriter::StreamWriter& writer) {
             // With a count of 1 and no level, the stream ends where the level's length belongs,
             // and that length is then written by hand.
             record.levels.clear();
             record.levelCount = 1;
             AssetWriter::WriteTexture(writer, record);
             writer.WriteUInt32(0xFFFFFFFF);
         },
         Throws<ZUtil::InvalidDataException>(
             "reading bytes: 4294967295",
             "a length in it is out of bounds (4294967295 bytes, where at most 67108864 may be)")},
        {"level smaller than its size and format need",
         Record([](TextureRecord& r) { r.levels[0].resize(4 * 4 * 4 - 1); }),
         Throws<ZUtil::InvalidDataException>("Texture level of 4x4 holds 63 bytes; it needs 64.")},
        {"RGB level without row padding",
         Record([](TextureRecord& r) {
             // GL starts each row at a multiple of four bytes: 3 RGB pixels are 9 bytes, padded to
             // 12, and the last row needs no padding, so 12 + 9 = 21. Packed rows give only 18.
             r.width = 3;
             r.height = 2;
             r.format = GL_RGB;
             r.levels = {std::vector<unsigned char>(3 * 3 * 2, 0x7F)};
         }),
         Throws<ZUtil::InvalidDataException>("Texture level of 3x2 holds 18 bytes; it needs 21.")},
        {"format and pixel type that do not pair",
         Record([](TextureRecord& r) { r.pixelType = GL_UNSIGNED_SHORT_5_6_5; }),
         Throws<ZUtil::NotSupportedException>()},
        {"compressed level of the wrong byte count",
         Record([](TextureRecord& r) {
             // One ETC1 block of 8 bytes covers 4 x 4 pixels, but the level still holds 64 bytes
             // of RGBA.
             r.compressed = 1;
             r.format = GL_ETC1_RGB8_OES;
         }),
         Throws<ZUtil::OpenGLESException>()},
        {"paletted level of the wrong byte count",
         Record([](TextureRecord& r) {
             // 16 colours of 3 bytes and 16 half-byte indices make 48 + 8 = 56 bytes, not the 64
             // present. Error 0x0501 is GL_INVALID_VALUE.
             r.compressed = 1;
             r.format = GL_PALETTE4_RGB8_OES;
         }),
         Throws<ZUtil::OpenGLESException>("Texture upload failed: GL error 0x0501")},
        // A paletted record holds its one level only.
        {"paletted second level",
         Record([](TextureRecord& r) {
             r.compressed = 1;
             r.format = GL_PALETTE4_RGB8_OES;
             // Both levels have the right size for their pixels, 48 + 8 and 48 + 2 bytes, so the
             // only fault is that there are two.
             r.levels[0].resize(16 * 3 + 8);
             r.levels[1].resize(16 * 3 + 2);
         }),
         Throws<ZUtil::OpenGLESException>("Texture upload failed: GL error 0x0501")},
        {"compressed format GL does not know",
         Record([](TextureRecord& r) {
             r.compressed = 1;
             r.format = 0x1234;
         }),
         Throws<ZUtil::OpenGLESException>()},
    };
    for (FailureCase const& c : cases) {
        SCOPED_TRACE(c.name);
        TextureRecord record;
        record.width = 4;
        record.height = 4;
        record.minFilter = GL_NEAREST_MIPMAP_NEAREST;
        record.levels = {SolidLevel(GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, {9, 9, 9, 9}),
                         SolidLevel(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, {9, 9, 9, 9})};
        AssetWriter::StreamWriter writer;
        c.damage(record, writer);
        auto reader = ReaderOver(writer);
        c.expectThrow(*reader);
        // When a constructor throws, its class's destructor does not run, so a name made before
        // the fault must be released on the way out. The GL error must have been read as well, or
        // it would turn up in the next case.
        EXPECT_EQ(LiveTextureCount(), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace

// A 4 x 2 RGBA texture whose last column is see-through: a range is opaque
// while no texel of that column can get weight from linear filtering, and
// see-through while no other texel can.
TEST_F(TextureTest, OpaqueRangesStopWhereFilteringCouldReachATransparentTexel)
{
    // Builds a texture from one 4 x 2 level. The reader is gone once the texture is returned, so
    // the queries below cannot go back to the stream.
    auto const texture = [](std::uint32_t format, std::uint32_t minFilter, std::vector<unsigned char> level) {
        TextureRecord record;
        record.width = 4;
        record.height = 2;
        record.format = format;
        record.minFilter = minFilter;
        record.levels = {std::move(level)};
        auto const reader = ReaderOver(StreamOf(record));
        return std::make_unique<ZRenderer::OpenGLESTexture2D>(*reader);
    };
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 8; ++i) {
        // Texels 3 and 7, the last column of both rows, get alpha 0, so v makes no difference
        // below.
        rgba.insert(rgba.end(), {10, 20, 30, static_cast<unsigned char>(i % 4 == 3 ? 0 : 255)});
    }
    auto const clamped = texture(GL_RGBA, GL_LINEAR, rgba);
    struct Case {
        float u0, u1;
        bool opaque;
    };
    // Linear filtering at u blends the texels on either side of u * 4 - 0.5. At 0.625 that is 2.0,
    // texel 2 alone; at 0.63 it is 2.02, which gives texel 3 a weight of 0.02. NaN names no range,
    // so the answer must be false.
    Case const cases[] = {
        {0.0f, 0.5f, true},
        {-3.0f, 0.25f, true},   // clamped to the edge
        {0.1f, 0.625f, true},   // texel 3 only at the end, with no weight
        {0.1f, 0.63f, false},   // a little weight on texel 3
        {0.9f, 1.0f, false},
        {0.0f, std::nanf(""), false},
        {-1e30f, 0.25f, false}, // so far out a rasteriser need not clamp it to this edge
    };
    for (Case const& c : cases) {
        EXPECT_EQ(clamped->IsOpaque(c.u0, 0.0f, c.u1, 1.0f), c.opaque) << c.u0 << ".." << c.u1;
    }
    EXPECT_EQ(clamped->IsOpaque(0.625f, 0.0f, 0.1f, 1.0f), true) << "ends in either order";
    // Fully transparent ranges are found the same way: only texel 3 in reach.
    Case const seeThrough[] = {
        {0.875f, 1.0f, true},
        {0.875f, 5.0f, true},  // clamped to the edge
        {0.87f, 1.0f, false},  // a little weight on texel 2
        {0.0f, 1.0f, false},
    };
    // The field named opaque holds the expected see-through answer here. At 0.875 the position is
    // 3.0, texel 3 alone; at 0.87 it is 2.98, which leaves texel 2 a weight of 0.02.
    for (Case const& c : seeThrough) {
        EXPECT_EQ(clamped->IsSeeThrough(c.u0, 0.0f, c.u1, 1.0f), c.opaque) << "see-through " << c.u0 << ".." << c.u1;
    }

    EXPECT_FALSE(texture(GL_RGBA, GL_LINEAR_MIPMAP_LINEAR, rgba)->IsOpaque(0.0f, 0.0f, 0.5f, 1.0f))
        << "minified mipmaps read levels that were not looked at";
    std::vector<unsigned char> const rgb(4 * 2 * 3 + 4, 128); // rows padded to four bytes
    // RGB has no alpha, so it is opaque everywhere and see-through nowhere.
    EXPECT_TRUE(texture(GL_RGB, GL_LINEAR, rgb)->IsOpaque(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(texture(GL_RGB, GL_LINEAR, rgb)->IsSeeThrough(0.0f, 0.0f, 1.0f, 1.0f));
    // Every alpha here is 255 and the answer is still false: false means only that the range is
    // not known to be opaque.
    std::vector<unsigned char> const alpha(4 * 2 * 1, 255);
    EXPECT_FALSE(texture(GL_ALPHA, GL_LINEAR, alpha)->IsOpaque(0.0f, 0.0f, 1.0f, 1.0f)) << "not looked at";
}
