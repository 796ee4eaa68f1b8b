/*
 * Works out which part of each layer the view shows and sets up the GL matrices to draw it.
 * OnViewportChanged derives the zoom and the view extents, in world units around the centre, from
 * the screen rectangle. GetLayerPosition turns the camera's position into a view centre for one
 * layer, and the screen conversions, the view box and rendering all start from it, so they agree
 * up to the pixel rounding done when drawing. BeginRender pushes two matrices that EndRender pops,
 * so the calls must be paired.
 */
#include "game/objects/Camera.h"

#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/DataChecks.h"
#include "game/objects/ObjectData.h"
#include "game/objects/ObjectMath.h"

#include "engine/renderer/Renderer.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <GLES/gl.h>

#include <algorithm>
#include <utility>

namespace App {

namespace {
constexpr float NearPlane = -100.0f;
constexpr float FarPlane = 100.0f;
constexpr float MaxMinViewWidth = 100000.0f;
} // namespace

// Works on one axis, so a layer may scroll by extent horizontally and by parallax vertically. The
// level size is used only with a positive scroll extent, where it is a divisor.
float GetLayerViewCentre(LayerAxis const& layer, float position, float viewSize, float levelSize)
{
    float const relative = position - layer.offset;
    if (layer.scrollExtent > 0.0f) {
        // From showing the layer's near edge to showing its far edge.
        float const half = viewSize / 2.0f;
        // The fraction of the level travelled, held to 0 to 1 by the two returns below. With a
        // view of 400, a scroll extent of 2000, a level of 4000 and a relative position of 1000, t
        // is 0.25 and the centre is 200 * 0.75 + 0.25 * 1800 = 600.
        float const t = relative / levelSize;
        if (t <= 0.0f) {
            return half;
        }
        if (t >= 1.0f) {
            return layer.scrollExtent - half;
        }
        return half * (1.0f - t) + t * (layer.scrollExtent - half);
    }
    // Parallax 1 follows the camera; 0 pins the layer's origin to the view's lower left.
    float const half = (layer.usesDesignSize ? layer.designSize : viewSize) / 2.0f;
    // With parallax 0.5, a relative position of 1000 and a view of 400 the centre is 500 + 100 =
    // 600. A design size replaces the view in the fixed part, so that part does not shift with the
    // screen's size.
    return relative * layer.parallax + half * (1.0f - layer.parallax);
}

Camera::Camera(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
               std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer))
{
    // Held to a width a screen can show, so the zoom stays finite and above 0.
    m_MinViewWidth = CheckedFloatProperty(GetProperties(), "minViewWidth", 0.0f, 0.0f, MaxMinViewWidth, id, "Camera");
    ZEngine::Engine const* engine = level->GetEngine();
    // Comes after m_MinViewWidth is set, because the zoom limit depends on it.
    OnViewportChanged(engine->GetScreenRect(), engine->GetDisplayScale());
}

Camera::~Camera() = default;

void Camera::OnInitialise()
{
    Object::OnInitialise();
    SetPosition(BoundsCentre(GetObjectData()->GetBounds()));
}

void Camera::SaveState(SaveStateScope& scope)
{
    Object::SaveState(scope);
    // Zoom and extents are not written here; they follow from the current screen, not from the
    // save.
    scope.Set<b2Vec2>(ZUtil::Keys::pos, m_Position);
}

void Camera::RestoreState(SaveStateScope& scope)
{
    Object::RestoreState(scope);
    m_Position = scope.Get<b2Vec2>(ZUtil::Keys::pos);
}

void Camera::OnViewportChanged(ZEngine::ScreenRect const& viewport, float zoom)
{
    m_Viewport = viewport;
    float const w = viewport.right - viewport.left;
    float const h = viewport.upper - viewport.lower;
    if (m_MinViewWidth > 0.0f && w > 0.0f) {
        // Lowers the zoom until the minimum width fits: 800 pixels with a minimum of 1000 caps it
        // at 0.8, and 800 / 0.8 shows 1000 units. A minimum of 0 turns the limit off, and an empty
        // viewport skips it because it would make the zoom 0.
        zoom = std::min(zoom, w / m_MinViewWidth);
    }
    m_Zoom = zoom;
    m_InverseZoom = 1.0f / zoom;
    // Each side from its own half, so left and right are exact negatives.
    m_Extents.xMin = m_InverseZoom * (-w / 2.0f);
    m_Extents.xMax = m_InverseZoom * (w - w / 2.0f);
    m_Extents.yMin = m_InverseZoom * (-h / 2.0f);
    m_Extents.yMax = m_InverseZoom * (h - h / 2.0f);
}

void Camera::OnViewportChanged(ZEngine::ScreenRect& viewport, float zoom)
{
    // The cast selects the const overload; without it this function would call itself without end.
    OnViewportChanged(static_cast<ZEngine::ScreenRect const&>(viewport), zoom);
}

b2Vec2 Camera::GetViewSize() const
{
    return b2Vec2(m_Extents.xMax - m_Extents.xMin, m_Extents.yMax - m_Extents.yMin);
}

b2Vec2 Camera::GetLayerPosition(std::shared_ptr<LevelLayer> const& layer) const
{
    // Without a layer the camera's position is used as it is, with no offset, parallax or
    // scrolling.
    if (!layer) {
        return m_Position;
    }
    b2Vec2 const offset = layer->GetOffset();
    b2Vec2 const parallax = layer->GetParallax();
    b2Vec2 const scroll = layer->GetScrollExtent();
    b2Vec2 const design = layer->GetDesignSize();
    bool const usesDesign = layer->UsesDesignSize();
    LayerAxis const x{offset.x, parallax.x, scroll.x, design.x, usesDesign};
    LayerAxis const y{offset.y, parallax.y, scroll.y, design.y, usesDesign};
    b2Vec2 const view = GetViewSize();
    b2Vec2 const level = GetLevel()->GetSize();
    return b2Vec2(GetLayerViewCentre(x, m_Position.x, view.x, level.x),
                  GetLayerViewCentre(y, m_Position.y, view.y, level.y));
}

b2Vec2 Camera::ScreenToWorld(b2Vec2 const& screen, std::shared_ptr<LevelLayer> const& layer) const
{
    b2Vec2 const centre = GetLayerPosition(layer);
    ZEngine::ScreenRect const& v = m_Viewport;
    // Fractions across the viewport, 0 at left or lower and 1 at right or upper. For a viewport
    // from 0 to 800 at zoom 2 the extents are -200 to 200, so screen x 600 gives 0.75 and lands
    // 100 units right of the centre.
    float const u = (screen.x - v.left) / (v.right - v.left);
    float const t = (screen.y - v.lower) / (v.upper - v.lower);
    return b2Vec2(centre.x + m_Extents.xMax * u + m_Extents.xMin * (1.0f - u),
                  centre.y + m_Extents.yMax * t + m_Extents.yMin * (1.0f - t));
}

b2Vec2 Camera::WorldToScreen(b2Vec2 const& world, std::shared_ptr<LevelLayer> const& layer) const
{
    b2Vec2 const centre = GetLayerPosition(layer);
    ZEngine::ScreenRect const& v = m_Viewport;
    // The inverse of ScreenToWorld: 100 units right of the centre gives (100 + 200) / 400 = 0.75,
    // which is screen x 600 again. Points outside the view are not clamped and give positions
    // outside the viewport.
    float const u = (world.x - centre.x - m_Extents.xMin) / (m_Extents.xMax - m_Extents.xMin);
    float const t = (world.y - centre.y - m_Extents.yMin) / (m_Extents.yMax - m_Extents.yMin);
    return b2Vec2(v.right * u + v.left * (1.0f - u), v.upper * t + v.lower * (1.0f - t));
}

b2AABB Camera::GetViewAABB(std::shared_ptr<LevelLayer> const& layer) const
{
    b2Vec2 const centre = GetLayerPosition(layer);
    b2Vec2 const half = 0.5f * GetViewSize();
    return MakeAABB(centre - half, centre + half);
}

void Camera::BeginRender(ZRenderer::Renderer& renderer, std::shared_ptr<LevelLayer> const& layer) const
{
    glMatrixMode(GL_PROJECTION);
    // Saves the caller's projection, which EndRender brings back.
    glPushMatrix();
    glLoadIdentity();
    renderer.Ortho(m_Extents.xMin, m_Extents.xMax, m_Extents.yMin, m_Extents.yMax, NearPlane, FarPlane);

    // Whole screen pixels, whatever the zoom, so sprites do not shimmer as the camera moves.
    b2Vec2 const centre = GetLayerPosition(layer);
    // At zoom 2 a centre of 10.3 is 20.6 screen pixels, rounds to 21 and is drawn as 10.5.
    // Rounding before the zoom is applied would move the view in steps of two pixels.
    float const pixelX = RoundHalfAwayFromZero(centre.x * m_Zoom);
    float const pixelY = RoundHalfAwayFromZero(centre.y * m_Zoom);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Negated, because the world is shifted so that the view centre falls on the origin, around
    // which the extents are laid out.
    glTranslatef(-pixelX * m_InverseZoom, -pixelY * m_InverseZoom, 0.0f);
}

void Camera::EndRender(ZRenderer::Renderer& renderer) const
{
    (void)renderer;
    // Each stack is popped under its own mode, and GL is left in modelview mode, as it is after
    // BeginRender.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace App
