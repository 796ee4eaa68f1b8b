/*
 * Places, animates and draws a single textured quad, and reports the area it hides to the
 * renderer's opaque cover. Setters store a value and pass change flags to ReportChange, which
 * marks cached geometry stale, moves the render node and tells the listeners. Each frame
 * EarlyUpdate advances the current animation; Render then takes its current frame, places the
 * frame's quad on the cached origin and axes, and draws it. Two caches are filled on demand:
 * bounds for the render node, and an origin snapped to screen pixels with two half axes for
 * drawing. RestoreState bypasses the setters and refreshes both caches and the node itself.
 */
#include "game/objects/Actor.h"

#include "game/level/AnimationInstance.h"
#include "game/level/AnimationSet.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"
#include "game/objects/ChangeListeners.h"
#include "game/objects/ObjectData.h"
#include "game/objects/ObjectMath.h"

#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace App {

namespace {

// Both the property that holds the animation id and the key under which the instance is requested.
constexpr char const* DefaultAnimationKey = "defaultAnimation";

// Flags that move the drawn quad, and flags that move or reorder the render node.
constexpr std::uint32_t GeometryFlags =
    ChangeFlags::Position | ChangeFlags::Angle | ChangeFlags::HalfSize | ChangeFlags::Scale;
constexpr std::uint32_t NodeFlags = GeometryFlags | ChangeFlags::Visible | ChangeFlags::ZIndex;

// A coordinate on whole screen pixels at the zoom. A coordinate that sits on
// a half world unit keeps that half unit, so a sprite centred between two
// pixels at zoom 1 stays between them.
float SnapToPixels(float v, float zoom, float inverseZoom)
{
    // At zoom 1 a position of 10.5 becomes floor(10.5) + 0.5 = 10.5, where plain rounding would
    // move it to 11.
    if (AlmostEqual(std::fmod(v, 1.0f), 0.5f)) {
        return std::floor(v * zoom) * inverseZoom + 0.5f;
    }
    // Rounds in screen pixels, then returns to world units: at zoom 2, 10.3 becomes 20.6, rounds
    // to 21 and comes back as 10.5.
    return RoundHalfAwayFromZero(v * zoom) * inverseZoom;
}

} // namespace

Actor::Actor(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
             std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer))
{
}

Actor::~Actor() = default;

// The node is created first so that the setters below can move it. The animation set must be
// fetched before the default animation is asked for, and the random start needs that animation to
// be current.
void Actor::OnInitialise()
{
    Object::OnInitialise();
    ObjectData const& record = *GetObjectData();
    m_RenderNode = GetLayer()->GetRenderLayer()->CreateNode(BoundsBox(record.GetBounds()));
    m_RenderNode->SetDelegate(this);

    SetVisible(record.IsVisible());
    SetPosition(BoundsCentre(record.GetBounds()));
    SetHalfSize(BoundsHalfSize(record.GetBounds()));
    SetAngle(record.GetAngle() * RadiansPerDegree);
    SetZIndex(record.GetZIndex());

    Properties const& properties = GetProperties();
    m_AnimationSet = GetLevel()->GetAnimationSetCache().Get(GetDataId());
    m_CurrentAnimation = GetAnimationInstance(DefaultAnimationKey, properties.GetUInt64(DefaultAnimationKey, 0));
    m_AnimateWhilePaused = properties.GetInt("animateWhilePaused", 0) != 0;
    if (properties.GetInt("randomizeAnimation", 0) != 0) {
        StartRandomly();
    }

    if (std::shared_ptr<Camera> camera = GetLevel()->GetActiveCamera()) {
        // The camera is initialised before its zoom is read, as it may not have been reached yet.
        // The corners are computed only when needed, so the setters above have not used the zoom.
        camera->Initialise();
        m_Zoom = camera->GetZoom();
        m_InverseZoom = 1.0f / m_Zoom;
    }
}

// Sprites of one kind placed side by side do not animate in step.
void Actor::StartRandomly()
{
    // Without a positive end time there is no range from which to draw a start time.
    if (!m_CurrentAnimation || m_CurrentAnimation->GetEndTime() <= 0.0f) {
        return;
    }
    std::mt19937& random = *GetLevel()->GetRandomEngine();
    // The speed lies between half and one and a half times normal, so actors that happen to start
    // close together still drift apart. For an end time of 2, the start time below falls between 0
    // and 2.
    m_CurrentAnimation->SetSpeed(std::uniform_real_distribution<float>(0.5f, 1.5f)(random));
    m_CurrentAnimation->SetTime(std::uniform_real_distribution<float>(0.0f, m_CurrentAnimation->GetEndTime())(random));
}

// Only a behaviour accepted by the base class is considered as a change listener.
bool Actor::AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour)
{
    if (!Object::AddBehaviour(behaviour)) {
        return false;
    }
    m_ChangeListeners.AddIfListener(behaviour);
    return true;
}

// Expects the new value to be stored already. Caches are marked stale before the node is moved,
// because GetAABB would otherwise return the old box, and listeners are told last so that they can
// query a consistent actor.
void Actor::ReportChange(std::uint32_t flags)
{
    if ((flags & GeometryFlags) != 0) {
        m_VerticesDirty = true;
        m_BoundsDirty = true;
    }
    if ((flags & NodeFlags) != 0) {
        MoveRenderNode();
    }
    m_ChangeListeners.TellEach([&](IActorChangeListener& listener) { listener.OnActorChanged(*this, flags); });
}

void Actor::MoveRenderNode()
{
    // Setters may run before OnInitialise has created the node; the value is then only stored.
    if (m_RenderNode) {
        m_RenderNode->SetBounds(GetAABB());
        m_RenderNode->SetDepth(m_ZIndex);
    }
}

void Actor::SetPosition(b2Vec2 const& position)
{
    if (AssignIfChanged(m_Position, position)) {
        ReportChange(ChangeFlags::Position);
    }
}

// Changes both values under one report, so listeners never see the new position with the old
// angle. If either differs, both are stored; if neither does, nothing is reported.
void Actor::SetPositionAndAngle(b2Vec2 const& position, float angle)
{
    if (AlmostEqual(position, m_Position) && AlmostEqual(angle, m_Angle)) {
        return;
    }
    m_Position = position;
    m_Angle = angle;
    m_Rotation.Set(angle);
    ReportChange(ChangeFlags::Position | ChangeFlags::Angle);
}

void Actor::SetVisible(bool visible)
{
    if (visible == m_Visible) {
        return;
    }
    m_Visible = visible;
    ReportChange(ChangeFlags::Visible);
}

void Actor::SetAngle(float angle)
{
    if (AssignIfChanged(m_Angle, angle)) {
        // m_Rotation caches the sine and cosine used by the bounds and the corners, so it has to
        // follow m_Angle wherever that is written.
        m_Rotation.Set(angle);
        ReportChange(ChangeFlags::Angle);
    }
}

void Actor::SetHalfSize(b2Vec2 const& halfSize)
{
    if (AssignIfChanged(m_HalfSize, halfSize)) {
        ReportChange(ChangeFlags::HalfSize);
    }
}

void Actor::SetScale(b2Vec2 const& scale)
{
    if (AssignIfChanged(m_Scale, scale)) {
        ReportChange(ChangeFlags::Scale);
    }
}

void Actor::SetZIndex(int zIndex)
{
    if (zIndex == m_ZIndex) {
        return;
    }
    m_ZIndex = zIndex;
    ReportChange(ChangeFlags::ZIndex);
}

// Reports even when the colour is the same. Neither the geometry nor the node depends on colour,
// so no cache is marked; Render reads the new value directly.
void Actor::SetColour(float red, float green, float blue, float alpha)
{
    m_Colour[0] = red;
    m_Colour[1] = green;
    m_Colour[2] = blue;
    m_Colour[3] = alpha;
    ReportChange(ChangeFlags::Colour);
}

void Actor::SetPaused(bool paused)
{
    if (paused == IsPaused()) {
        return;
    }
    Object::SetPaused(paused);
    ReportChange(ChangeFlags::Paused);
}

// The box around the whole scaled and rotated rectangle, not just the part the current frame
// fills, so it need not change as the animation plays.
b2AABB Actor::GetAABB() const
{
    if (m_BoundsDirty) {
        b2Vec2 const centre(RoundHalfAwayFromZero(m_Position.x), RoundHalfAwayFromZero(m_Position.y));
        float const hx = m_HalfSize.x * m_Scale.x;
        float const hy = m_HalfSize.y * m_Scale.y;
        float const s = m_Rotation.s;
        float const c = m_Rotation.c;
        // Opposite corners mirror each other, so two of them give the extent on each axis, and
        // fabs covers negative scales. A half size of 30 by 10 turned by 90 degrees gives 10 by
        // 30.
        b2Vec2 const extent(std::max(std::fabs(hx * c - hy * s), std::fabs(hx * c + hy * s)),
                            std::max(std::fabs(hy * c + hx * s), std::fabs(hy * c - hx * s)));
        m_Bounds = MakeAABB(centre - extent, centre + extent);
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

std::shared_ptr<AnimationInstance> Actor::GetAnimationInstance(std::string const& key, std::uint64_t animationId)
{
    return m_AnimationInstances.Get(key, animationId, m_AnimationSet.get());
}

std::shared_ptr<AnimationInstance> Actor::GetAnimationInstance(std::string const& key,
                                                               std::string const& animationName)
{
    return m_AnimationInstances.Get(key, animationName, m_AnimationSet.get());
}

// A null instance is accepted; the actor is then neither drawn nor counted as cover until another
// is set. Change listeners are not told.
void Actor::SetCurrentAnimation(std::shared_ptr<AnimationInstance> const& instance) { m_CurrentAnimation = instance; }

std::shared_ptr<AnimationInstance> Actor::SetCurrentAnimation(std::string const& key,
                                                              std::string const& animationName)
{
    m_CurrentAnimation = GetAnimationInstance(key, animationName);
    return m_CurrentAnimation;
}

void Actor::EarlyUpdate(ZUtil::TimeStep const& ts)
{
    ZUtil::TimeStep const step = GetObjectStep(ts);
    Object::EarlyUpdate(step);
    if (m_CurrentAnimation) {
        // An actor set to animate while paused uses the caller's step here, while its base class
        // still gets the object's own step.
        m_CurrentAnimation->Update(m_AnimateWhilePaused ? ts : step);
    }
}

// Caches only what depends on the actor's geometry. The frame's quad is applied later in Corners,
// so a new frame does not make this stale. The cached members are written from a const method
// because drawing and cover queries share them.
void Actor::UpdateVertices() const
{
    if (!m_VerticesDirty) {
        return;
    }
    m_VerticesDirty = false;
    m_Origin.Set(SnapToPixels(m_Position.x, m_Zoom, m_InverseZoom), SnapToPixels(m_Position.y, m_Zoom, m_InverseZoom));
    float const hx = m_HalfSize.x * m_Scale.x;
    float const hy = m_HalfSize.y * m_Scale.y;
    m_AxisU.Set(hx * m_Rotation.c, hx * m_Rotation.s);
    m_AxisV.Set(-hy * m_Rotation.s, hy * m_Rotation.c);
}

void Actor::Corners(float const* quad, float vertices[8]) const
{
    UpdateVertices();
    // Corners in strip order: (left, lower), (right, lower), (left, upper), (right, upper).
    int const corners[4][2] = {{0, 1}, {2, 1}, {0, 3}, {2, 3}};
    for (int i = 0; i < 4; ++i) {
        // The quad holds left, lower, right and upper as fractions of the actor's rectangle,
        // mapped here from 0..1 to -1..1. Unrotated with half width 20, a left edge of 0.25 gives
        // u = -0.5, 10 units left of the origin.
        float const u = 2.0f * quad[corners[i][0]] - 1.0f;
        float const v = 2.0f * quad[corners[i][1]] - 1.0f;
        b2Vec2 const corner = m_Origin + u * m_AxisU + v * m_AxisV;
        vertices[2 * i] = corner.x;
        vertices[2 * i + 1] = corner.y;
    }
}

b2AABB Actor::Rect(float const* quad) const
{
    float v[8];
    Corners(quad, v);
    return CornerBounds(v);
}

b2AABB Actor::CornerBounds(float const vertices[8])
{
    float const* v = vertices;
    b2AABB rect;
    // Every corner is compared because rotation or a negative scale can make any of them the
    // outermost.
    rect.lowerBound.Set(std::min({v[0], v[2], v[4], v[6]}), std::min({v[1], v[3], v[5], v[7]}));
    rect.upperBound.Set(std::max({v[0], v[2], v[4], v[6]}), std::max({v[1], v[3], v[5], v[7]}));
    return rect;
}

// GL clamps an alpha above 1.
bool Actor::HasFullAlpha() const { return m_Colour[3] * GetLayer()->GetAlpha() >= 1.0f; }

// Opaque texels at full alpha come out the same blended or not. A frame
// opaque only inside its border still blends here; the layer draws its
// interior unblended where its boxes allow (AddSolid).
bool Actor::DrawsOpaque(AnimationFrameRef const& frame) const { return frame.opaque && HasFullAlpha(); }

void Actor::Render(ZRenderer::Renderer& renderer)
{
    // Also protects the frame lookup below, which needs an animation.
    if (!m_Visible || !m_CurrentAnimation) {
        return;
    }
    AnimationFrameRef const frame = m_CurrentAnimation->GetCurrentFrame();
    float vertices[8];
    Corners(frame.quad, vertices);
    // A layer drawn in strips draws each of its actors under every strip:
    // those the quad misses are left alone.
    if (!renderer.Reaches(CornerBounds(vertices))) {
        return;
    }
    bool const blend = !DrawsOpaque(frame);

    ZRenderer::RenderState state(renderer);
    state.blend = blend;
    state.vertexArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    // The same alpha product that HasFullAlpha tests, so the choice to blend agrees with the
    // colour actually drawn.
    glColor4f(m_Colour[0], m_Colour[1], m_Colour[2], m_Colour[3] * GetLayer()->GetAlpha());
    if (blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // GL keeps the address of this local array and reads it at the draw, so DrawQuad must be
    // called before the function returns.
    glVertexPointer(2, GL_FLOAT, 2 * sizeof(float), vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, frame.texCoords);
    glBindTexture(GL_TEXTURE_2D, frame.texture);
    renderer.DrawQuad();
}

void Actor::AddOpaqueCover(ZRenderer::OpaqueCover& cover) const
{
    // Turned at all, the quad is no longer a box along the axes.
    if (!m_Visible || !m_CurrentAnimation || !HasFullAlpha() || m_Rotation.s != 0.0f) {
        return;
    }
    // A fully opaque frame covers its whole quad; otherwise only the interior known to be opaque
    // counts, if there is one. Both are fractions of the same rectangle, so Rect places them
    // exactly as Render places the quad.
    AnimationFrameRef const frame = m_CurrentAnimation->GetCurrentFrame();
    if (frame.opaque) {
        cover.Add(Rect(frame.quad));
    } else if (frame.opaqueInterior != nullptr) {
        cover.Add(Rect(frame.opaqueInterior));
    }
}

void Actor::SaveState(SaveStateScope& scope)
{
    Object::SaveState(scope);
    scope.Set<bool>(ZUtil::Keys::visb, m_Visible);
    scope.Set<b2Vec2>(ZUtil::Keys::pos, m_Position);
    scope.Set<float>(ZUtil::Keys::angl, m_Angle);
    scope.Set<b2Rot>(ZUtil::Keys::rot, m_Rotation);
    scope.Set<b2Vec2>(ZUtil::Keys::size, m_HalfSize);
    scope.Set<b2Vec2>(ZUtil::Keys::scle, m_Scale);
    scope.Set<int>(ZUtil::Keys::zIdx, m_ZIndex);
    m_AnimationInstances.SaveState(scope);
    // The current animation is saved as its key among the cached instances, so that a restore can
    // point back to the shared instance instead of making a separate copy.
    scope.Set<std::string>(ZUtil::Keys::cAIN, m_AnimationInstances.FindKey(m_CurrentAnimation));
}

// Writes the fields directly instead of through the setters, so listeners are not told of the
// individual changes.
void Actor::RestoreState(SaveStateScope& scope)
{
    m_Visible = scope.Get<bool>(ZUtil::Keys::visb);
    m_Position = scope.Get<b2Vec2>(ZUtil::Keys::pos);
    m_Angle = scope.Get<float>(ZUtil::Keys::angl);
    m_Rotation = scope.Get<b2Rot>(ZUtil::Keys::rot);
    m_HalfSize = scope.Get<b2Vec2>(ZUtil::Keys::size);
    m_Scale = scope.Get<b2Vec2>(ZUtil::Keys::scle);
    m_ZIndex = scope.Get<int>(ZUtil::Keys::zIdx);
    // Must come before the lookup below, which searches these instances for the saved key.
    m_AnimationInstances.RestoreState(scope);

    std::string const currentKey = scope.Get<std::string>(ZUtil::Keys::cAIN);
    // An empty key stands for having no current animation, which is a valid state and not a failed
    // lookup.
    if (currentKey.empty()) {
        m_CurrentAnimation.reset();
    } else if (auto found = m_AnimationInstances.Find(currentKey)) {
        m_CurrentAnimation = found;
    } else {
        // A snapshot from another kind of object (two records sharing an id):
        // the restore goes on with the animation the actor plays now.
        ZUtil::Log("Object " + std::to_string(GetId()) + ": the saved animation \"" + currentKey +
                   "\" is not among its animations; keeping the current one.");
    }
    Object::RestoreState(scope);

    // Does the work of the bypassed ReportChange. Marking the bounds first makes MoveRenderNode
    // compute them from the restored fields.
    m_VerticesDirty = true;
    m_BoundsDirty = true;
    MoveRenderNode();
}

} // namespace App
