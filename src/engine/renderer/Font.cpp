#include "engine/renderer/Font.h"

#include "engine/core/Engine.h"
#include "engine/renderer/InlineCode.h"
#include "util/Exceptions.h"
#include "util/Utf8.h"

#include <GLES/gl.h>

#include <algorithm>
#include <ios>
#include <map>
#include <optional>
#include <tuple>

namespace ZEngine {
namespace {

constexpr int QuestionMark = '?';
// Assumed when the GL query reports nothing.
constexpr int FallbackMaxTextureSize = 1024;

int QueryMaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? size : FallbackMaxTextureSize;
}

std::string ResourcePath()
{
    Engine const* engine = Engine::GetInstance();
    return engine != nullptr ? engine->GetResourcePath() : std::string();
}

// A font file the game cannot draw with: the game's data is broken there, and
// the message says so of the font, not of the level whose text needs it.
ZUtil::NeededFileUnreadableException Unreadable(std::string const& path, std::string const& why)
{
    return ZUtil::NeededFileUnreadableException("Font \"" + path + "\" could not be loaded: " + why);
}

} // namespace

std::shared_ptr<Font> Font::Get(std::string const& name, int pixelSize, std::string const& characterSet)
{
    // Entries are never removed; an expired one is replaced when asked for.
    // A font that fails to build leaves the cache as it was.
    static std::map<std::tuple<std::string, int, std::string>, std::weak_ptr<Font>> cache;
    auto const key = std::make_tuple(name, pixelSize, characterSet);
    auto const found = cache.find(key);
    if (found != cache.end()) {
        if (auto font = found->second.lock()) {
            return font;
        }
    }
    auto font = std::make_shared<Font>(name, pixelSize, characterSet);
    cache[key] = font;
    return font;
}

Font::Font(std::string const& name, int pixelSize, std::string const& characterSet)
    : m_Path(ResourcePath() + "/" + name)
{
    std::optional<GlyphAtlas> atlas;
    try {
        atlas.emplace(m_Path, pixelSize, characterSet, QueryMaxTextureSize());
    } catch (ZUtil::DataException const& e) {
        throw Unreadable(m_Path, ZUtil::ReasonOf(e, m_Path));
    } catch (std::ios_base::failure const& e) {
        throw Unreadable(m_Path, ZUtil::ReasonOf(e, m_Path));
    }
    // Text falls back on '?' for every character without a glyph, so a face
    // that cannot draw the set's '?' cannot draw text.
    if (characterSet.find(static_cast<char>(QuestionMark)) != std::string::npos &&
        atlas->GetGlyphs().count(QuestionMark) == 0) {
        throw Unreadable(m_Path, "it has no glyph for '?'");
    }
    m_LineHeight = atlas->GetLineHeight();
    m_Descender = atlas->GetDescender();
    m_Ascender = atlas->GetAscender();
    m_AtlasWidth = atlas->GetLayout().width;
    m_AtlasHeight = atlas->GetLayout().height;
    Upload(*atlas);
    m_Glyphs = atlas->TakeGlyphs();
    m_Kerning = atlas->TakeKerning();
}

Font::~Font()
{
    GLuint const name = m_TextureName;
    glDeleteTextures(1, &name);
}

void Font::Upload(GlyphAtlas const& atlas)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        throw ZUtil::OpenGLESException();
    }
    m_TextureName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Atlas rows are tightly packed; narrow atlases (1 or 2 pixels) would be
    // read past their end with the default 4-byte row alignment.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, m_AtlasWidth, m_AtlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 atlas.GetPixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
}

std::string const& Font::Latin1CharacterSet()
{
    static std::string const set = [] {
        std::string characters = DefaultCharacterSet;
        for (char32_t c = 0xA1; c <= 0xFF; ++c) {
            if (GlyphAtlas::IsGraphic(static_cast<std::int32_t>(c))) {
                characters += ZUtil::Utf8(c);
            }
        }
        return characters;
    }();
    return set;
}

std::string const& Font::CharacterSetFor(std::string const& text)
{
    bool const ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? DefaultCharacterSet : Latin1CharacterSet();
}

Font::Glyph const& Font::GetGlyph(int code) const
{
    auto found = m_Glyphs.find(code);
    if (found == m_Glyphs.end()) {
        found = m_Glyphs.find(QuestionMark);
        if (found == m_Glyphs.end()) {
            throw ZUtil::InvalidOperationException();
        }
    }
    return found->second;
}

float Font::GetKerning(int left, int right) const
{
    auto const found = m_Kerning.find({HasGlyph(left) ? left : QuestionMark, HasGlyph(right) ? right : QuestionMark});
    if (found == m_Kerning.end()) {
        throw ZUtil::InvalidOperationException();
    }
    return found->second;
}

float Font::MeasureText(std::string const& text) const
{
    float pen = 0.0f;
    float width = 0.0f;
    int previous = 0; // 0: no previous character, which also gets no kerning
    for (std::size_t position = 0; position < text.size();) {
        InlineCode const code = InlineCode::Read(text, position);
        position += code.length;
        if (code.kind != InlineCode::Kind::Character) {
            continue;
        }
        int const current = code.character;
        Glyph const& glyph = GetGlyph(current);
        // The first glyph's ink starts at 0; later ones follow the pen.
        float const start = previous > 0 ? pen + GetKerning(previous, current) : -glyph.left;
        width = start + glyph.right;
        pen = start + glyph.advance;
        previous = current;
    }
    return width;
}

} // namespace ZEngine
