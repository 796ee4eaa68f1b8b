#pragma once

#include "game/objects/AnimationInstanceCache.h"
#include "game/objects/ChangeListeners.h"
#include "game/objects/Object.h"

#include "engine/renderer/IRenderNodeDelegate.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ZRenderer {
class RenderNode;
}

namespace App {

class AnimationInstance;
class AnimationSet;
struct AnimationFrameRef;

// The sprite object: a rectangle with a position, angle, half size, scale,
// z index and colour that draws the current frame of one of its animations.
// Geometric setters ignore changes within the almost-equal rule; every change
// that is stored is reported to the change listeners with its ChangeFlags.
class Actor : public Object, public ZRenderer::IRenderNodeDelegate {
public:
    Actor(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
          std::shared_ptr<LevelLayer> layer);
    ~Actor() override;

    // Render node, fields from the record, animation set, default animation
    // and the active camera's zoom.
    void OnInitialise() override;
    // A behaviour that implements IActorChangeListener also hears the actor's changes.
    bool AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour) override;
    void SaveState(SaveStateScope& scope) override;
    // Restores the actor's own fields without reporting them, then the object's state.
    void RestoreState(SaveStateScope& scope) override;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override;
    void SetPaused(bool paused) override;
    // Advances the current animation once per frame, by the zero step while
    // paused unless the actor animates while paused.
    void EarlyUpdate(ZUtil::TimeStep const& ts) override;
    // Draws the current frame; nothing while hidden or without an animation.
    // A frame of opaque texels at full alpha is drawn without blending.
    void Render(ZRenderer::Renderer& renderer) override;
    // Such a frame, unrotated, covers its quad (or its opaque interior).
    void AddOpaqueCover(ZRenderer::OpaqueCover& cover) const override;
    // One quad, drawn once: the same.
    void AddSolid(ZRenderer::OpaqueCover& solid) const override { AddOpaqueCover(solid); }

    // Radians. Reports position and angle together when either changed.
    void SetPositionAndAngle(b2Vec2 const& position, float angle);
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool visible);
    float GetAngle() const { return m_Angle; }
    void SetAngle(float angle);
    b2Vec2 GetHalfSize() const { return m_HalfSize; }
    void SetHalfSize(b2Vec2 const& halfSize);
    b2Vec2 GetScale() const { return m_Scale; }
    void SetScale(b2Vec2 const& scale);
    int GetZIndex() const { return m_ZIndex; }
    void SetZIndex(int zIndex);
    // Always reported, even when the colour is the same.
    void SetColour(float red, float green, float blue, float alpha);
    // The rotated, scaled box around the rounded position.
    b2AABB GetAABB() const;

    std::shared_ptr<AnimationInstance> GetAnimationInstance(std::string const& key, std::uint64_t animationId);
    std::shared_ptr<AnimationInstance> GetAnimationInstance(std::string const& key,
                                                            std::string const& animationName);
    // An empty instance hides the actor.
    void SetCurrentAnimation(std::shared_ptr<AnimationInstance> const& instance);
    std::shared_ptr<AnimationInstance> SetCurrentAnimation(std::string const& key, std::string const& animationName);
    std::shared_ptr<AnimationInstance> const& GetCurrentAnimation() const { return m_CurrentAnimation; }

private:
    void ReportChange(std::uint32_t flags);
    void MoveRenderNode();
    void StartRandomly();
    void UpdateVertices() const;
    // The corners of a box given as fractions (x0, y0, x1, y1) of the
    // actor's, in strip order.
    void Corners(float const* quad, float vertices[8]) const;
    // What Corners spans; a box along the axes for an unturned actor.
    b2AABB Rect(float const* quad) const;
    // What four corners from Corners span.
    static b2AABB CornerBounds(float const vertices[8]);
    bool HasFullAlpha() const;
    bool DrawsOpaque(AnimationFrameRef const& frame) const;

    std::shared_ptr<ZRenderer::RenderNode> m_RenderNode;
    std::shared_ptr<AnimationSet> m_AnimationSet;
    std::shared_ptr<AnimationInstance> m_CurrentAnimation;
    AnimationInstanceCache m_AnimationInstances;
    ChangeListenerList<IActorChangeListener> m_ChangeListeners;
    bool m_Visible = true;
    b2Vec2 m_Position{0.0f, 0.0f};
    float m_Angle = 0.0f;
    b2Rot m_Rotation{0.0f};
    b2Vec2 m_HalfSize{0.0f, 0.0f};
    b2Vec2 m_Scale{1.0f, 1.0f};
    int m_ZIndex = 0;
    float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_AnimateWhilePaused = false;
    float m_Zoom = 1.0f;
    float m_InverseZoom = 1.0f;
    mutable bool m_VerticesDirty = true;
    mutable b2Vec2 m_Origin{0.0f, 0.0f};
    mutable b2Vec2 m_AxisU{0.0f, 0.0f};
    mutable b2Vec2 m_AxisV{0.0f, 0.0f};
    mutable bool m_BoundsDirty = true;
    mutable b2AABB m_Bounds{};
};

} // namespace App
