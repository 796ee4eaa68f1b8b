#pragma once

#include "game/objects/Object.h"

#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/core/Engine.h"

#include <box2d/box2d.h>

#include <memory>

namespace ZRenderer {
class Renderer;
}

namespace App {

// One axis of what a layer makes of the camera position.
struct LayerAxis {
    float offset = 0.0f;
    float parallax = 1.0f;
    // Above 0, the layer scrolls across this length as the camera crosses the
    // level, instead of following the camera with its parallax.
    float scrollExtent = 0.0f;
    float designSize = 0.0f;
    bool usesDesignSize = false;
};

// Where the view centre lies on one axis of a layer, for a camera at
// `position` whose view is `viewSize` long, over a level `levelSize` long.
float GetLayerViewCentre(LayerAxis const& layer, float position, float viewSize, float levelSize);

// The object through which the level is seen: where the view is centred,
// how many screen pixels a world unit covers (the zoom) and which screen
// rectangle it fills. It maps points between the screen and each layer, with
// the layer's parallax, offset, scroll extent and design size, and sets up
// the matrices a layer is drawn with. It draws nothing itself.
class Camera : public Object, private ZEngine::ApplicationStateChangeListener {
public:
    // Takes the viewport and zoom from the engine's screen rectangle and display scale.
    Camera(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
           std::shared_ptr<LevelLayer> layer);
    ~Camera() override;

    // Centres the camera on its record's bounds.
    void OnInitialise() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override { m_Position = position; }

    // The viewport in screen pixels (y upward) and the zoom in pixels per world unit.
    // A camera whose record sets "minViewWidth" zooms out where the
    // viewport would show less than that many world units across.
    virtual void OnViewportChanged(ZEngine::ScreenRect const& viewport, float zoom);
    void OnViewportChanged(ZEngine::ScreenRect& viewport, float zoom) override;

    float GetZoom() const { return m_Zoom; }
    // The view's width and height in world units.
    b2Vec2 GetViewSize() const;
    // Where the view centre lies in the layer's coordinates; without a layer, the position.
    b2Vec2 GetLayerPosition(std::shared_ptr<LevelLayer> const& layer) const;
    b2Vec2 ScreenToWorld(b2Vec2 const& screen, std::shared_ptr<LevelLayer> const& layer) const;
    b2Vec2 WorldToScreen(b2Vec2 const& world, std::shared_ptr<LevelLayer> const& layer) const;
    // The world rectangle the layer shows.
    b2AABB GetViewAABB(std::shared_ptr<LevelLayer> const& layer) const;
    // Pushes the projection over the view and a modelview that puts the layer
    // on whole screen pixels; EndRender pops both.
    void BeginRender(ZRenderer::Renderer& renderer, std::shared_ptr<LevelLayer> const& layer) const;
    void EndRender(ZRenderer::Renderer& renderer) const;

private:
    // The view relative to the position, in world units.
    struct Extents {
        float xMin = 0.0f;
        float xMax = 0.0f;
        float yMin = 0.0f;
        float yMax = 0.0f;
    };

    float m_MinViewWidth = 0.0f;
    float m_Zoom = 0.0f;
    float m_InverseZoom = 0.0f;
    b2Vec2 m_Position{0.0f, 0.0f};
    ZEngine::ScreenRect m_Viewport;
    Extents m_Extents;
};

} // namespace App
