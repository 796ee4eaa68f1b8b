#include "engine/renderer/GlyphAtlas.h"

#include "util/Exceptions.h"
#include "util/RegularFile.h"
#include "util/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <set>
#include <string_view>

namespace ZEngine {
namespace {

// The one FreeType library of the process, started on first use and kept.
FT_Library GetFreeTypeLibrary()
{
    static FT_Library const library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) {
            throw ZUtil::FreeTypeException();
        }
        return created;
    }();
    return library;
}

// A font file is read whole before FreeType sees it; far above any real face.
constexpr std::size_t MaxFontBytes = 64u * 1024u * 1024u;

// Whether the bytes start as a TrueType or OpenType font (or a collection of
// them) does: a face FreeType refuses then is damaged, anything else is a
// file of another kind.
bool HasTrueTypeTag(std::string_view bytes)
{
    using namespace std::string_view_literals;
    for (std::string_view const tag : {"\x00\x01\x00\x00"sv, "true"sv, "OTTO"sv, "ttcf"sv}) {
        if (bytes.starts_with(tag)) {
            return true;
        }
    }
    return false;
}

// An open face, closed when it goes out of scope; Close reports a failure.
// The face is made from the file's bytes, read here: FreeType would open the
// file by name (and wait on a fifo for a writer), and could not tell a
// missing file from one it may not read.
class FaceHandle {
public:
    FaceHandle(FT_Library library, std::string const& path) : m_Bytes(ZUtil::ReadRegularFile(path, MaxFontBytes))
    {
        if (m_Bytes.empty()) {
            throw ZUtil::EmptyFileException();
        }
        FT_Error const error = FT_New_Memory_Face(library, reinterpret_cast<FT_Byte const*>(m_Bytes.data()),
                                                  static_cast<FT_Long>(m_Bytes.size()), 0, &m_Face);
        if (error != 0) {
            m_Face = nullptr;
            throw ZUtil::InvalidDataException(HasTrueTypeTag(m_Bytes) ? "it is a damaged TrueType font"
                                                                       : "it is not a TrueType font");
        }
    }
    FaceHandle(FaceHandle const&) = delete;
    FaceHandle& operator=(FaceHandle const&) = delete;
    ~FaceHandle()
    {
        if (m_Face != nullptr) {
            FT_Done_Face(m_Face);
        }
    }

    FT_Face Get() const { return m_Face; }

    void Close()
    {
        FT_Face const face = std::exchange(m_Face, nullptr);
        if (FT_Done_Face(face) != 0) {
            throw ZUtil::FreeTypeException();
        }
    }

private:
    std::string m_Bytes; // FreeType reads the face from these while it is open
    FT_Face m_Face = nullptr;
};

std::int64_t NextPowerOfTwo(std::int64_t value)
{
    std::int64_t power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// A byte that is no character of UTF-8 text: FreeType gets a code that no
// face maps, so it takes the face's missing glyph.
FT_ULong FreeTypeCharCode(std::int32_t code)
{
    return code < 0 ? ~FT_ULong{0} : static_cast<FT_ULong>(code);
}

std::set<std::int32_t> CodeSet(std::string const& characterSet)
{
    std::set<std::int32_t> codes{' ', '?'};
    for (std::size_t position = 0; position < characterSet.size();) {
        GlyphAtlas::Character const character = GlyphAtlas::ReadCharacter(characterSet, position);
        codes.insert(character.code);
        position += character.length;
    }
    return codes;
}

float FromFixed26Dot6(FT_Pos value)
{
    return static_cast<float>(value) / 64.0f;
}

std::uint8_t const* BitmapRow(FT_Bitmap const& bitmap, int row)
{
    // The pitch is negative for bitmaps stored bottom row first.
    int const stride = std::abs(bitmap.pitch);
    int const stored = bitmap.pitch >= 0 ? row : static_cast<int>(bitmap.rows) - 1 - row;
    return bitmap.buffer + static_cast<std::ptrdiff_t>(stored) * stride;
}

// Copies a rendered bitmap into its cell, clipped to the cell so that a glyph
// taller or wider than the cell never spills into its neighbours, and fits
// the glyph's texture coordinates and ink box to what was copied.
void PlaceInCell(GlyphAtlas::Glyph& glyph, FT_Bitmap const& bitmap, int cell, int pixelSize, AtlasLayout const& layout,
                 std::vector<std::uint8_t>& pixels)
{
    int const x = (cell % layout.cellsPerRow) * pixelSize;
    int const y = (cell / layout.cellsPerRow) * (pixelSize + 1);
    int const width = std::min(static_cast<int>(bitmap.width), pixelSize);
    int const rows = std::min(static_cast<int>(bitmap.rows), pixelSize + 1);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        for (int row = 0; row < rows; ++row) {
            std::uint8_t const* source = BitmapRow(bitmap, row);
            auto const offset = static_cast<std::size_t>(y + row) * static_cast<std::size_t>(layout.width) + static_cast<std::size_t>(x);
            std::copy(source, source + width, pixels.begin() + static_cast<std::ptrdiff_t>(offset));
        }
    }
    auto const atlasWidth = static_cast<float>(layout.width);
    auto const atlasHeight = static_cast<float>(layout.height);
    glyph.leftU = static_cast<float>(x) / atlasWidth;
    glyph.rightU = static_cast<float>(x + width) / atlasWidth;
    glyph.topV = static_cast<float>(y) / atlasHeight;
    glyph.bottomV = static_cast<float>(y + rows) / atlasHeight;
    glyph.right = glyph.left + static_cast<float>(width);
    glyph.bottom = glyph.top - static_cast<float>(rows);
}

} // namespace

GlyphAtlas::Character GlyphAtlas::ReadCharacter(std::string_view text, std::size_t position)
{
    ZUtil::Utf8Character const read = ZUtil::ReadUtf8(text, position);
    if (!read.valid) {
        return {CharacterCode(text[position]), 1};
    }
    return {static_cast<std::int32_t>(read.codePoint), read.length};
}

AtlasLayout AtlasLayout::Compute(int graphicCount, int pixelSize, int maxTextureSize)
{
    std::int64_t const cell = pixelSize;
    std::int64_t const width = std::min<std::int64_t>(NextPowerOfTwo(graphicCount * cell), maxTextureSize);
    std::int64_t const cellsPerRow = width / cell;
    // Not even one cell fits a row only when the pixel size exceeds the
    // maximum, and then the height check below fails.
    std::int64_t const rows = cellsPerRow == 0 ? 1 : (graphicCount - 1) / cellsPerRow + 1;
    std::int64_t const height = NextPowerOfTwo(rows * (cell + 1));
    if (height > maxTextureSize) {
        throw ZUtil::ArgumentException("Too many characters.");
    }
    AtlasLayout layout;
    layout.width = static_cast<std::int32_t>(width);
    layout.height = static_cast<std::int32_t>(height);
    layout.cellsPerRow = static_cast<std::int32_t>(cellsPerRow);
    layout.rows = static_cast<std::int32_t>(rows);
    return layout;
}

GlyphAtlas::GlyphAtlas(std::string const& path, int pixelSize, std::string const& characterSet, int maxTextureSize)
{
    if (pixelSize < 1 || characterSet.empty()) {
        throw ZUtil::ArgumentException();
    }
    FT_Library const library = GetFreeTypeLibrary();
    auto const codes = CodeSet(characterSet);
    int const graphicCount = static_cast<int>(std::count_if(codes.begin(), codes.end(), IsGraphic));

    FaceHandle face(library, path);
    if (FT_Set_Pixel_Sizes(face.Get(), 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        throw ZUtil::FreeTypeException();
    }
    FT_Select_Charmap(face.Get(), FT_ENCODING_UNICODE);
    auto const& metrics = face.Get()->size->metrics;
    m_LineHeight = FromFixed26Dot6(metrics.height);
    m_Ascender = FromFixed26Dot6(metrics.ascender);
    m_Descender = FromFixed26Dot6(metrics.descender);

    m_Layout = AtlasLayout::Compute(graphicCount, pixelSize, maxTextureSize);
    m_Pixels.assign(static_cast<std::size_t>(m_Layout.width) * static_cast<std::size_t>(m_Layout.height), 0);

    std::map<std::int32_t, FT_UInt> glyphIndices;
    for (auto code : codes) {
        glyphIndices[code] = FT_Get_Char_Index(face.Get(), FreeTypeCharCode(code));
    }

    int cell = 0;
    for (auto code : codes) {
        if (FT_Load_Char(face.Get(), FreeTypeCharCode(code), FT_LOAD_RENDER) != 0) {
            continue;
        }
        FT_UInt const index = glyphIndices.at(code);
        for (auto const& [other, otherIndex] : glyphIndices) {
            // Kerning that a damaged face cannot give counts as none, so
            // that every pair of recorded glyphs has an entry.
            FT_Vector delta{};
            bool const kerned = FT_Get_Kerning(face.Get(), index, otherIndex, FT_KERNING_DEFAULT, &delta) == 0;
            m_Kerning[{code, other}] = kerned ? FromFixed26Dot6(delta.x) : 0.0f;
        }
        FT_GlyphSlot const slot = face.Get()->glyph;
        Glyph glyph;
        glyph.left = static_cast<float>(slot->bitmap_left);
        glyph.top = static_cast<float>(slot->bitmap_top);
        glyph.advance = FromFixed26Dot6(slot->advance.x);
        glyph.right = glyph.left + static_cast<float>(slot->bitmap.width);
        glyph.bottom = glyph.top - static_cast<float>(slot->bitmap.rows);
        if (IsGraphic(code)) {
            PlaceInCell(glyph, slot->bitmap, cell++, pixelSize, m_Layout, m_Pixels);
        }
        m_Glyphs[code] = glyph;
    }
    face.Close();
}

} // namespace ZEngine
