/*
 * Shows a record's text in a layer, as a single-line label or a multi-line block, in a font sized
 * for the current zoom. BuildText picks the font and makes a new label and block; UpdateLayout
 * gives the one in use its text, colour and place; UpdateBounds passes the resulting box to the
 * render node. They must run in that order, since each relies on the one before. Setters, a
 * restored state and a viewport change re-enter at the step their change affects.
 */
#include "game/objects/TextObject.h"

#include "engine/renderer/Font.h"
#include "engine/renderer/Label.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/TextBlock.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "game/objects/DataChecks.h"
#include "game/objects/ObjectData.h"
#include "game/objects/ObjectMath.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <boost/format.hpp>

#include <algorithm>
#include <map>

namespace App {

namespace {

std::string const DefaultFontFace = "VeraBd";
constexpr int DefaultFontSize = 9;
// The glyph atlas of the largest size must fit a 2048-pixel texture, which
// every GL the game runs on allows; far larger than any text on screen.
constexpr int MaxFontPixelSize = 128;

// A face that names no font id is a file under the font folder; anything
// that could reach outside it is refused.
bool IsPlainFileName(std::string const& name)
{
    return !name.empty() && name != "." && name.find("..") == std::string::npos &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

TextObject::TextObject(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
                       std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer))
{
}

TextObject::~TextObject() = default;

std::string TextObject::FontFileName(std::string const& fontFace)
{
    static std::map<std::string, std::string> const fontIds = {
        {"FONT_STANDARD", "Vera"},
        {"FONT_STANDARD_BOLD", "VeraBd"},
        {"FONT_STANDARD_ITALIC", "VeraBd"},
        {"FONT_STANDARD_BOLD_ITALIC", "VeraBd"},
        {"FONT_STANDARD_MONO", "VeraMono"},
        {"FONT_STANDARD_MONO_BOLD", "VeraMoBd"},
    };
    auto const found = fontIds.find(fontFace);
    if (found != fontIds.end()) {
        return found->second;
    }
    // An unknown face is taken as a file name without its extension: "VeraMono" comes back as it
    // is, "fonts/VeraMono" as an empty string, which BuildText treats as refused.
    return IsPlainFileName(fontFace) ? fontFace : std::string();
}

void TextObject::OnInitialise()
{
    Object::OnInitialise();
    float zoom = 1.0f;
    if (std::shared_ptr<Camera> camera = GetLevel()->GetActiveCamera()) {
        // Initialise does its work only once, so this call does nothing for a camera already set
        // up and otherwise readies it before its zoom is read. Without a camera the zoom stays 1.
        camera->Initialise();
        zoom = camera->GetZoom();
    }
    Properties const& properties = GetProperties();
    m_Text = properties.GetString("text", "");
    // Runs before the node is created, so a refused font name throws while the layer has no node
    // for this object.
    BuildText(zoom);

    ObjectData const& record = *GetObjectData();
    float const* bounds = record.GetBounds();
    m_Node = GetLayer()->GetRenderLayer()->CreateNode(BoundsBox(bounds));
    m_Node->SetDelegate(this);
    m_Node->SetDepth(record.GetZIndex());

    m_Multiline = properties.GetInt("multiline", 0) != 0;
    m_Position = BoundsCentre(bounds);
    m_HalfSize = BoundsHalfSize(bounds);
    m_Anchor.Set(properties.GetFloat("anchorX", 0.0f), properties.GetFloat("anchorY", 0.0f));
    m_Colour = properties.GetColour("colour", Colour(255, 255, 255, 255));
    // The text starts opaque whatever alpha the property gives; SetColour and RestoreState can
    // change it later.
    m_Colour.a = 255;
    UpdateLayout();
    UpdateBounds();
}

void TextObject::BuildText(float scale)
{
    Properties const& properties = GetProperties();
    std::string const fontFace = properties.GetString("fontFace", DefaultFontFace);
    std::string const fileName = FontFileName(fontFace);
    if (fileName.empty()) {
        ZUtil::Log("Cannot read the font \"" + fontFace + "\": not a font file name.");
        throw ZUtil::InvalidDataException();
    }
    int const pixelSize = HeldPixelSize(scale * static_cast<float>(properties.GetInt("fontSize", DefaultFontSize)));
    m_CharacterSet = &ZEngine::Font::CharacterSetFor(m_Text);
    m_Scale = scale;
    m_Font = ZEngine::Font::Get(FontFolder + fileName + ".ttf", pixelSize, *m_CharacterSet);
    // Both are made whichever mode is used, as OnInitialise reads the multiline flag only after
    // this call.
    m_Label = std::make_shared<ZEngine::Label>(m_Font, scale);
    m_Block = std::make_shared<ZEngine::TextBlock>(m_Font, scale);
}

int TextObject::HeldPixelSize(float requested) const
{
    // Checked as a float: a size past the int range must not reach the conversion.
    if (requested >= 1.0f && requested <= static_cast<float>(MaxFontPixelSize)) {
        // The fraction is cut off: size 9 at zoom 1.5 asks for 13.5 and gets 13.
        return static_cast<int>(requested);
    }
    // Size 100 at zoom 2 asks for 200 and gets 128. NaN fails both comparisons above and this one,
    // so it ends at 1.
    int const held = requested > static_cast<float>(MaxFontPixelSize) ? MaxFontPixelSize : 1;
    LogHeldValue(GetId(), "TextObject", "fontSize",
                 (boost::format("times the zoom is %1% pixels, outside 1..%2%") % requested % MaxFontPixelSize).str(),
                 static_cast<float>(held));
    return held;
}

void TextObject::UpdateLayout()
{
    // Text beyond ASCII (a key named "Ö") needs a font with its glyphs.
    if (&ZEngine::Font::CharacterSetFor(m_Text) != m_CharacterSet) {
        // Character sets are compared by address, so the font is rebuilt only when the text moves
        // to another set. The zoom has not changed, hence the stored scale.
        BuildText(m_Scale);
    }
    b2Vec2 const lower = Lower();
    b2Vec2 const upper = Upper();
    b2Vec2 const a = m_Anchor;
    if (!m_Multiline) {
        m_Label->SetText(m_Text);
        m_Label->SetAnchor(a.x, a.y);
        m_Label->SetPosition(lower.x + a.x * (upper.x - lower.x), lower.y + a.y * (upper.y - lower.y));
        m_Label->SetColour(m_Colour);
        return;
    }
    m_Block->SetAlignment(a.x);
    // Width and text go in before the size is asked for, because the position below depends on it.
    // For x bounds 0 to 10, a text 4 wide and an anchor of 0.5, x is 0.5 * 6 + 0.5 * 0 = 3.
    m_Block->SetWidth(2.0f * m_HalfSize.x);
    m_Block->SetColour(m_Colour);
    m_Block->SetText(m_Text);
    b2Vec2 const size = m_Block->GetSize();
    m_Block->SetPosition(a.x * (upper.x - size.x) + (1.0f - a.x) * lower.x,
                         a.y * (upper.y - size.y) + (1.0f - a.y) * lower.y);
}

b2AABB TextObject::GetBounds() const
{
    b2Vec2 const lower = Lower();
    b2Vec2 const upper = Upper();
    // A block reports its whole box, whatever room its text takes. Before BuildText there is no
    // label to measure, so the box stands in.
    if (m_Multiline || !m_Label) {
        return MakeAABB(lower, upper);
    }
    b2Vec2 const size = m_Label->GetSize();
    b2Vec2 const a = m_Anchor;
    // The anchor slides the label's own size along the box. With x bounds 0 to 10, width 4 and
    // anchor 0.25, the lower edge is 0.25 * 6 = 1.5 and the upper 2.5 + 0.75 * 4 = 5.5, still 4
    // wide.
    return MakeAABB(b2Vec2(a.x * (upper.x - size.x) + (1.0f - a.x) * lower.x,
                           a.y * (upper.y - size.y) + (1.0f - a.y) * lower.y),
                    b2Vec2(a.x * upper.x + (1.0f - a.x) * (lower.x + size.x),
                           a.y * upper.y + (1.0f - a.y) * (lower.y + size.y)));
}

void TextObject::UpdateBounds()
{
    if (m_Node) {
        m_Node->SetBounds(GetBounds());
    }
}

void TextObject::SetPosition(b2Vec2 const& position)
{
    m_Position = position;
    UpdateLayout();
    UpdateBounds();
}

void TextObject::SetText(std::string const& text)
{
    m_Text = text;
    UpdateLayout();
    UpdateBounds();
}

void TextObject::SetText(boost::format const& text) { SetText(text.str()); }

void TextObject::SetColour(float red, float green, float blue, float alpha)
{
    // Callers compute these (fades, blinks); a value past 0..1 must not wrap
    // round the byte, so it is held at the nearer limit first.
    auto const toByte = [](float component) {
        // NaN fails the comparison and becomes 0. The conversion below truncates, so 0.5 gives
        // 127.
        float const limited = component > 0.0f ? std::min(component, 1.0f) : 0.0f;
        return static_cast<std::uint8_t>(limited * 255.0f);
    };
    m_Colour = Colour(toByte(red), toByte(green), toByte(blue), toByte(alpha));
    UpdateLayout();
}

void TextObject::Render(ZRenderer::Renderer& renderer)
{
    if (!m_Visible) {
        return;
    }
    if (m_Multiline) {
        m_Block->Draw(renderer);
    } else {
        m_Label->Draw(renderer);
    }
}

void TextObject::OnViewportChanged(ZEngine::ScreenRect& /*rect*/, float scale)
{
    // Label and block are built for one scale, so both are replaced. The label's measured size may
    // differ in the new font, hence the new bounds.
    BuildText(scale);
    UpdateLayout();
    UpdateBounds();
}

void TextObject::SaveState(SaveStateScope& scope)
{
    // Font, scale and the multiline flag are not saved: a restored text keeps the ones this object
    // already has.
    Object::SaveState(scope);
    scope.Set(ZUtil::Keys::visb, m_Visible);
    scope.Set(ZUtil::Keys::pos, m_Position);
    scope.Set(ZUtil::Keys::size, m_HalfSize);
    scope.Set(ZUtil::Keys::anch, m_Anchor);
    scope.Set(ZUtil::Keys::colr, m_Colour);
    scope.Set(ZUtil::Keys::text, m_Text);
}

void TextObject::RestoreState(SaveStateScope& scope)
{
    Object::RestoreState(scope);
    bool const visible = scope.Get<bool>(ZUtil::Keys::visb);
    b2Vec2 const position = scope.Get<b2Vec2>(ZUtil::Keys::pos);
    b2Vec2 const halfSize = scope.Get<b2Vec2>(ZUtil::Keys::size);
    b2Vec2 const anchor = scope.Get<b2Vec2>(ZUtil::Keys::anch);
    Colour const colour = scope.Get<Colour>(ZUtil::Keys::colr);
    std::string text = scope.Get<std::string>(ZUtil::Keys::text);
    // Read everything first, so a damaged state leaves the text as it was.
    m_Visible = visible;
    m_Position = position;
    m_HalfSize = halfSize;
    m_Anchor = anchor;
    m_Colour = colour;
    m_Text = std::move(text);
    // The restored text may need another character set, in which case this also rebuilds the font
    // before the bounds are measured.
    UpdateLayout();
    UpdateBounds();
}

} // namespace App
