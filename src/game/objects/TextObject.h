#pragma once

#include "game/objects/Object.h"

#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/renderer/IRenderNodeDelegate.h"
#include "util/Colour.h"

#include <boost/format/format_fwd.hpp>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ZEngine {
class Font;
class Label;
class TextBlock;
} // namespace ZEngine
namespace ZRenderer {
class RenderNode;
}

namespace App {

// The level object that shows text: menu captions, HUD counters, results.
// Its record gives a box and the font, size, anchor, colour and text; one
// line is drawn with a label anchored in the box, wrapped text with a text
// block as wide as the box. The font is rasterised at the design size times
// the camera's zoom, so text stays sharp on every screen.
class TextObject : public Object,
                   public ZRenderer::IRenderNodeDelegate,
                   public ZEngine::ApplicationStateChangeListener {
public:
    using Colour = ZUtil::Colour<std::uint8_t>;

    static constexpr char const* FontFolder = "Media/Font/";

    TextObject(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
               std::shared_ptr<LevelLayer> layer);
    ~TextObject() override;

    // Font failures (a missing file, too many characters) and a text block's
    // "Invalid whitespace character." pass out of here, SetText and RestoreState.
    void OnInitialise() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override;
    void Render(ZRenderer::Renderer& renderer) override;
    // Rebuilds the font, label and block at the new scale.
    void OnViewportChanged(ZEngine::ScreenRect& rect, float scale) override;

    void SetText(std::string const& text);
    void SetText(boost::format const& text);
    std::string const& GetText() const { return m_Text; }
    // Components 0..1, stored as bytes (truncated); a component above 1
    // gives 255, one below 0 (or not a number) gives 0.
    void SetColour(float red, float green, float blue, float alpha);
    Colour const& GetColour() const { return m_Colour; }
    // Invisible text stays in its render layer but draws nothing.
    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }

    std::shared_ptr<ZEngine::Font> const& GetFont() const { return m_Font; }
    // What the render node covers: the label's rectangle, or the box for wrapped text.
    b2AABB GetBounds() const;

    // The font file of a "fontFace" value: a known font id, or a plain file
    // name without extension. Empty for a value that is not a plain file name.
    static std::string FontFileName(std::string const& fontFace);

private:
    void BuildText(float scale);
    // "fontSize" times the zoom, held to the sizes the font code builds
    // (1 to 128 pixels) with a log line; NaN and infinities included.
    int HeldPixelSize(float requested) const;
    void UpdateLayout();
    void UpdateBounds();
    b2Vec2 Lower() const { return m_Position - m_HalfSize; }
    b2Vec2 Upper() const { return m_Position + m_HalfSize; }

    std::shared_ptr<ZRenderer::RenderNode> m_Node;
    std::shared_ptr<ZEngine::Font> m_Font;
    std::shared_ptr<ZEngine::Label> m_Label;
    std::shared_ptr<ZEngine::TextBlock> m_Block;
    // The font's character set (one of the font's own) and the scale it was built for.
    std::string const* m_CharacterSet = nullptr;
    float m_Scale = 1.0f;
    bool m_Visible = true;
    bool m_Multiline = false;
    b2Vec2 m_Position{0.0f, 0.0f};
    b2Vec2 m_HalfSize{0.0f, 0.0f};
    b2Vec2 m_Anchor{0.0f, 0.0f};
    Colour m_Colour{255, 255, 255, 255};
    std::string m_Text;
};

} // namespace App
