#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <deque>
#include <memory>

namespace ZRenderer {
class RenderLayer;
}
namespace ZUtil {
class BinaryReader;
}

namespace App {

class LevelTask;

// One layer of a level: where the camera places it (parallax, scroll extent,
// design size, offset), whether and how the level draws it (visible,
// clipped, alpha for what is drawn on it), a stack of paused flags with which
// menus freeze its objects, and the render layer in which everything drawn
// on it registers. Layers draw in the order of the level's layer list.
class LevelLayer {
public:
    // An empty layer: id 0, parallax (1, 1), visible, clipped, not paused, alpha 1.
    explicit LevelLayer(LevelTask* level);
    // A layer read from its record in the level stream; a short stream
    // throws the reader's ZUtil::UnexpectedEndOfFileException.
    LevelLayer(LevelTask* level, ZUtil::BinaryReader& reader);
    ~LevelLayer();
    LevelLayer(LevelLayer const&) = delete;
    LevelLayer& operator=(LevelLayer const&) = delete;

    std::uint64_t GetId() const { return m_Id; }
    // Owned by the layer: it lives exactly as long as the layer.
    ZRenderer::RenderLayer* GetRenderLayer() const { return m_RenderLayer.get(); }

    b2Vec2 GetParallax() const { return m_Parallax; }
    b2Vec2 GetScrollExtent() const { return m_ScrollExtent; }
    b2Vec2 GetDesignSize() const { return m_DesignSize; }
    bool UsesDesignSize() const { return m_UsesDesignSize; }
    b2Vec2 GetOffset() const { return m_Offset; }
    void SetOffset(b2Vec2 const& offset) { m_Offset = offset; }

    bool IsClipped() const { return m_Clipped; }
    void SetClipped(bool clipped) { m_Clipped = clipped; }
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible) { m_Visible = visible; }
    float GetAlpha() const { return m_Alpha; }
    // Not clamped.
    void SetAlpha(float alpha) { m_Alpha = alpha; }

    void PushPaused(bool paused) { m_Paused.push_back(paused); }
    // Throws ZUtil::InvalidOperationException when only the base entry is left.
    void PopPaused();
    bool IsPaused() const { return m_Paused.back(); }

private:
    // The level the layer belongs to; not owned.
    LevelTask* m_Level;
    std::shared_ptr<ZRenderer::RenderLayer> m_RenderLayer;
    std::uint64_t m_Id = 0;
    b2Vec2 m_Parallax{1.0f, 1.0f};
    b2Vec2 m_ScrollExtent{0.0f, 0.0f};
    b2Vec2 m_DesignSize{0.0f, 0.0f};
    bool m_Clipped = true;
    // Never empty: the first entry is the base, false.
    std::deque<bool> m_Paused;
    bool m_Visible = true;
    bool m_UsesDesignSize = false;
    float m_Alpha = 1.0f;
    b2Vec2 m_Offset{0.0f, 0.0f};
};

} // namespace App
