/*
 * Emits, moves and draws a fixed pool of particles as textured quads in one draw call. Update ages
 * the particles, packs the visible quads at the front of m_Vertices and fills free slots while
 * m_Accumulator, the emission time owed, is above zero. Explode fills slots at once and Translate
 * shifts live particles; both end in Recount, which rebuilds the quads without passing time.
 * Render trusts m_QuadCount, so code that changes particles must refresh it together with the
 * vertices. The animation set must be loaded before kinds are added.
 */
#include "game/fx/ParticleEffect.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/level/Animation.h"
#include "game/level/AnimationSet.h"
#include "game/level/AnimationSetCache.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/DataChecks.h"
#include "game/objects/ObjectData.h"
#include "game/objects/ObjectMath.h"
#include "game/fx/ParticleDefSettings.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace App {

namespace {

constexpr float RadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
// Where a particle waiting for its start time is drawn: off every screen.
constexpr float WaitingPosition = -9999.0f;

void Grow(b2AABB& box, b2Vec2 const& point)
{
    box.lowerBound = b2Min(box.lowerBound, point);
    box.upperBound = b2Max(box.upperBound, point);
}

bool IsOutside(b2AABB const& box, b2Vec2 const& p)
{
    return p.x < box.lowerBound.x || p.y < box.lowerBound.y || p.x > box.upperBound.x || p.y > box.upperBound.y;
}

// f is the fraction of the lifetime that has passed. With both limits at 0.5 the factor is 0.5 at
// f = 0.25, 1 at 0.5 and 0.5 again at 0.75. A fade-in end of 0 does not divide by zero, since f is
// then not below it. If the two spans overlap, the fade-in wins.
float FadeFactor(ParticleDef const& definition, float f)
{
    float const fadeInEnd = definition.GetFadeInEnd();
    float const fadeOutStart = definition.GetFadeOutStart();
    if (f < fadeInEnd) {
        return std::clamp(f / fadeInEnd, 0.0f, 1.0f);
    }
    if (f > fadeOutStart) {
        return 1.0f - std::clamp((f - fadeOutStart) / (1.0f - fadeOutStart), 0.0f, 1.0f);
    }
    return 1.0f;
}

// The pool is one indexed draw, so it holds no more quads than one draw can.
int ClampCapacity(int capacity) { return std::clamp(capacity, 0, ZRenderer::Renderer::MaxQuadsPerDraw); }

} // namespace

ParticleEffect::ParticleEffect(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
                               std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer)), m_Definitions(level->GetRandomEngine())
{
}

ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::OnInitialise()
{
    // The kinds read their animations from the set, so it comes first.
    m_AnimationSet = GetLevel()->GetAnimationSetCache().Get(GetDataId());
    Object::OnInitialise();

    ObjectData const& record = *GetObjectData();
    float const* bounds = record.GetBounds();
    m_Bounds = BoundsBox(bounds);
    m_Node = GetLayer()->GetRenderLayer()->CreateNode(m_Bounds);
    m_Node->SetDelegate(this);
    m_Visible = record.IsVisible();
    m_Position = BoundsCentre(bounds);
    m_HalfSize = BoundsHalfSize(bounds);
    m_BoxDirty = true;
    m_Rotation.Set(record.GetAngle() * RadiansPerDegree);
    m_DrawOrder = record.GetZIndex();
    UpdateNode();

    Properties const& properties = GetProperties();
    float const scaleAll = properties.GetFloat("scaleAll", 1.0f);
    if (scaleAll != 1.0f && scaleAll > 0.0f) {
        // Particles grow; the emitter box keeps its size.
        m_Scale *= scaleAll;
        // Dividing the half size cancels the scale in GetBox: with "scaleAll" 2, a half size of 50
        // becomes 25, and 2 x 25 is 50 again.
        m_HalfSize *= 1.0f / scaleAll;
        m_BoxDirty = true;
    }
    m_Emitting = properties.GetInt("emitting", 1) != 0;
    m_Additive = properties.GetInt("additive", 0) != 0;
    int const capacity = ClampCapacity(properties.GetInt("maxParticles", 200));
    // Without its own setting an explosion may fill the whole pool.
    m_ExplosionSize = properties.GetInt("explosionSize", capacity);
    m_ParticlesPerSecond = properties.GetFloat("particlesPerSecond", 6.0f);
    // A positive start is time already owed, so the first update emits as if the effect had been
    // running: 1.0 at 6 per second owes about six particles. A negative one delays the first
    // particle.
    m_Accumulator = properties.GetFloat("initialTime", 0.0f);
    m_EmissionInterval = m_ParticlesPerSecond > 0.0f ? 1.0f / m_ParticlesPerSecond : 0.0f;

    // Particles live in place and a null definition marks a free slot. Each slot has room for its
    // four vertices, so the packed quads cannot run past the array.
    m_Particles.assign(static_cast<std::size_t>(capacity), Particle{});
    m_Vertices.assign(static_cast<std::size_t>(capacity) * 4, ParticleVertex{});
    m_QuadCount = 0;
}

bool ParticleEffect::AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour)
{
    bool const added = Object::AddBehaviour(behaviour);
    if (added && std::dynamic_pointer_cast<ParticleDefSettings>(behaviour)) {
        // Particles without a clip are dropped as they are born.
        if (m_Definitions.Add(m_AnimationSet, behaviour->GetProperties())->GetAnimation() == nullptr) {
            LogMissingPart(GetId(), GetDataId(), behaviour->GetClassName(),
                           "\"animation\" names no clip of its art; its particles do not show");
        }
    }
    return added;
}

// Computes the emitter box on demand and caches it. Whatever changes the position, scale, rotation
// or half size must set m_BoxDirty, or the old box stays in use. The centre is rounded to whole
// units, so the box moves in whole steps.
b2AABB const& ParticleEffect::GetBox() const
{
    if (m_BoxDirty) {
        b2Vec2 const p(RoundHalfAwayFromZero(m_Position.x), RoundHalfAwayFromZero(m_Position.y));
        b2Vec2 const e(m_Scale.x * m_HalfSize.x, m_Scale.y * m_HalfSize.y);
        float const s = m_Rotation.s;
        float const c = m_Rotation.c;
        // Takes the larger term, not the sum. A quarter turn swaps the half sizes, so 40 by 10
        // becomes 10 by 40.
        float const hx = std::max(std::fabs(c * e.x), std::fabs(s * e.y));
        float const hy = std::max(std::fabs(s * e.x), std::fabs(c * e.y));
        m_Box = MakeAABB(b2Vec2(p.x - hx, p.y - hy), b2Vec2(p.x + hx, p.y + hy));
        m_BoxDirty = false;
    }
    return m_Box;
}

void ParticleEffect::SetPosition(b2Vec2 const& position)
{
    // Moves the emitter alone: live particles keep the start point they were born with. Translate
    // does the opposite.
    m_Position = position;
    m_BoxDirty = true;
}

void ParticleEffect::SetScale(b2Vec2 const& scale)
{
    m_Scale = scale;
    m_BoxDirty = true;
}

void ParticleEffect::SetDrawOrder(int drawOrder)
{
    m_DrawOrder = drawOrder;
    UpdateNode();
}

void ParticleEffect::UpdateNode()
{
    // There is no node until OnInitialise has made one, and the draw order may be set before that.
    if (m_Node) {
        m_Node->SetBounds(m_Bounds);
        m_Node->SetDepth(m_DrawOrder);
    }
}

// Fills a free slot with a newborn particle. Scale and rotation are taken at birth, so later
// changes to the emitter affect new particles and not live ones. No quad is written here; the
// caller has to follow with UpdateParticle or Recount.
void ParticleEffect::Spawn(Particle& particle, ParticleDef* definition, b2AABB const& box) const
{
    float const s = m_Rotation.s;
    float const c = m_Rotation.c;
    particle.definition = definition;
    particle.start = definition->SamplePosition(box, m_Rotation);
    particle.scale = m_Scale;
    particle.age = 0.0f;
    particle.lifetime = definition->SampleLifetime();
    b2Vec2 v = definition->SampleVelocity();
    // The scale is applied along the emitter's own axes, so it has to come before the rotation.
    v.Set(v.x * m_Scale.x, v.y * m_Scale.y);
    particle.velocity.Set(v.x * c - v.y * s, v.x * s + v.y * c);
    particle.animationStart = definition->SampleAnimationStart();
    particle.angle = definition->SampleStartAngle() + std::atan2(s, c) * RadiansToDegrees;
    particle.angularVelocity = definition->SampleAngularVelocity();
}

// Ages one particle by dt and writes its four vertices to quad. True means a quad was written and
// the caller must advance its cursor; false means the slot is free, either from before or because
// the particle has just ended, and quad is untouched.
bool ParticleEffect::UpdateParticle(Particle& particle, b2AABB const& box, ParticleVertex* quad, float dt)
{
    ParticleDef const* definition = particle.definition;
    if (definition == nullptr) {
        return false;
    }
    particle.age += dt;
    // Until the start time has passed t is negative: the particle holds its slot and a quad, but
    // does not move or widen m_Bounds.
    float const t = particle.age - definition->GetStartTime();
    if (t < 0.0f) {
        for (int k = 0; k < 4; ++k) {
            quad[k].x = WaitingPosition;
            quad[k].y = WaitingPosition;
        }
        return true;
    }
    if (t > particle.lifetime) {
        particle.definition = nullptr;
        return false;
    }
    b2Vec2 const gravity(particle.scale.x * definition->GetGravity().x, particle.scale.y * definition->GetGravity().y);
    // The position is computed from the birth values, start + v t + g t² / 2, so it does not
    // depend on the step size. A velocity of (10, 0) and gravity of (0, -20) give an offset of
    // (20, -40) after 2 seconds.
    b2Vec2 const p = particle.start + t * (particle.velocity + (t / 2.0f) * gravity);
    if ((definition->IsBounded() && IsOutside(box, p)) || !definition->GetAnimation()) {
        particle.definition = nullptr;
        return false;
    }
    Animation const& animation = *definition->GetAnimation();
    // A half size of at least 1 keeps tiny particles two units wide.
    float const hx = std::max(0.5f * particle.scale.x * definition->GetSize().x, 1.0f);
    float const hy = std::max(0.5f * particle.scale.y * definition->GetSize().y, 1.0f);
    // A lifetime of 0 shows the particle at its birth for that one instant.
    float const f = particle.lifetime > 0.0f ? t / particle.lifetime : 0.0f;
    // Wraps the clip around: a start of 0.75 with half the life gone and an animation scale of 1
    // gives 1.25, shown as 0.25 of the clip.
    float const phase = std::fmod(particle.animationStart + f * definition->GetAnimationScale(), 1.0f);
    AnimationFrameRef const frame = animation.GetFrame(animation.GetLength() * phase);

    float const alpha = (particle.angle + t * particle.angularVelocity) * RadiansPerDegree;
    // x points along the particle's angle and carries the frame from lower to upper; y is
    // perpendicular and carries it from left to right.
    b2Vec2 const x(std::cos(alpha), std::sin(alpha));
    b2Vec2 const y(-x.y, x.x);
    float const left = frame.quad[0];
    float const lower = frame.quad[1];
    float const right = frame.quad[2];
    float const upper = frame.quad[3];
    // The corners must keep this order, since corner k is paired with texture coordinate pair k
    // below.
    float const corners[4][2] = {{right, lower}, {left, lower}, {right, upper}, {left, upper}};
    ZUtil::Colour<float> colour = definition->GetColour();
    colour.a *= FadeFactor(*definition, f);
    for (int k = 0; k < 4; ++k) {
        // Turns a corner fraction into an offset from the centre: 0 gives minus the half size, 0.5
        // the centre and 1 plus the half size.
        b2Vec2 const position = p + (hx * (2.0f * corners[k][0] - 1.0f)) * y + (hy * (2.0f * corners[k][1] - 1.0f)) * x;
        quad[k] = ParticleVertex{position.x,
                                 position.y,
                                 frame.texCoords[2 * k],
                                 frame.texCoords[2 * k + 1],
                                 colour.r,
                                 colour.g,
                                 colour.b,
                                 colour.a};
        // This can only widen the bounds; Update sets them back to the emitter box before each
        // pass.
        Grow(m_Bounds, position);
    }
    return true;
}

void ParticleEffect::Update(ZUtil::TimeStep const& ts)
{
    ZUtil::TimeStep const step = GetObjectStep(ts);
    Object::Update(step);
    float const dt = step.GetDelta();
    if (IsEmittingAtRate()) {
        m_Accumulator += dt;
    } else {
        // Clearing the debt keeps time spent not emitting from coming out as a burst when emission
        // resumes.
        m_Accumulator = 0.0f;
    }
    // Nothing is alive and nothing is due, so the pass is skipped. After an explosion Recount has
    // already raised m_QuadCount, so its particles still get updated.
    if (m_QuadCount == 0 && !IsEmittingAtRate()) {
        return;
    }
    m_QuadCount = 0;
    ParticleVertex* cursor = m_Vertices.data();
    b2AABB const box = GetBox();
    m_Bounds = box;
    for (Particle& particle : m_Particles) {
        if (UpdateParticle(particle, box, cursor, dt)) {
            ++m_QuadCount;
            cursor += 4;
        } else if (IsEmittingAtRate() && m_Accumulator > 0.0f) {
            if (ParticleDef* definition = m_Definitions.Pick()) {
                Spawn(particle, definition, box);
                // The new particle is as old as the time owed for it.
                if (UpdateParticle(particle, box, cursor, m_Accumulator)) {
                    ++m_QuadCount;
                    cursor += 4;
                }
                // Each birth pays for one interval, even if the particle was too old to show. With
                // an interval of 0.1 and 0.25 owed, three are born at ages 0.25, 0.15 and 0.05,
                // leaving -0.05.
                m_Accumulator -= m_EmissionInterval;
            }
        }
    }
    if (IsEmittingAtRate() && m_Accumulator > 0.0f) {
        // No free slot was left: the owed particles are dropped, and the
        // fraction of an interval carries over as the wait for the next.
        m_Accumulator = std::fmod(m_Accumulator, m_EmissionInterval) - m_EmissionInterval;
    }
    UpdateNode();
}

// Spawns up to count particles at once into free slots, leaving live particles in place and
// dropping what does not fit. A count of 0 means the configured explosion size, and a negative
// count spawns nothing.
void ParticleEffect::Explode(int count)
{
    int n = count == 0 ? m_ExplosionSize : count;
    std::size_t const slots = m_Particles.size();
    std::size_t slot = 0;
    b2AABB const box = GetBox();
    // Moves the shared slot index forward to the next free slot. It does not go back, so both
    // loops together make a single pass over the pool.
    auto const nextFree = [&] {
        while (slot < slots && m_Particles[slot].definition != nullptr) {
            ++slot;
        }
        return slot < slots;
    };
    // Each kind first gets its minimum, in the order the kinds were added.
    for (int d = 0; d < m_Definitions.GetCount() && n >= 1 && slot < slots; ++d) {
        ParticleDef* definition = m_Definitions.GetDef(d);
        // The minimums count toward the total: 10 particles with minimums of 3 and 4 leave 3 for
        // the weighted picks below.
        for (int m = definition->GetExplosionMinimum(); m >= 1 && n >= 1 && nextFree(); --m, --n) {
            Spawn(m_Particles[slot++], definition, box);
        }
    }
    for (; slot < slots && n >= 1; ++slot) {
        if (m_Particles[slot].definition != nullptr) {
            continue;
        }
        if (ParticleDef* definition = m_Definitions.Pick()) {
            Spawn(m_Particles[slot], definition, box);
            --n;
        }
    }
    // Builds the quads now, so the new particles can be drawn before the next update.
    Recount();
}

void ParticleEffect::Translate(b2Vec2 const& offset)
{
    for (Particle& particle : m_Particles) {
        if (particle.definition != nullptr) {
            // Positions are computed from the start point, so shifting it moves the whole path,
            // past and future.
            particle.start += offset;
        }
    }
    Recount();
}

// Rebuilds the packed quads and their count with a step of 0, so nobody ages. Particles can still
// end here, for example a bounded one that now lies outside the box.
void ParticleEffect::Recount()
{
    m_QuadCount = 0;
    ParticleVertex* cursor = m_Vertices.data();
    b2AABB const box = GetBox();
    for (Particle& particle : m_Particles) {
        if (UpdateParticle(particle, box, cursor, 0.0f)) {
            ++m_QuadCount;
            cursor += 4;
        }
    }
    UpdateNode();
}

void ParticleEffect::Render(ZRenderer::Renderer& renderer)
{
    if (!m_Visible || m_QuadCount < 1) {
        return;
    }
    ZRenderer::RenderState state(renderer);
    state.blend = true;
    state.vertexArray = true;
    state.colourArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    auto const& texture = m_AnimationSet ? m_AnimationSet->GetTexture(0) : nullptr;
    // The whole pool shares one draw, so all frames are taken from the set's texture 0.
    glBindTexture(GL_TEXTURE_2D, texture ? texture->GetName() : 0);
    glColor4ub(255, 255, 255, 255);
    glBlendFunc(GL_SRC_ALPHA, m_Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    ParticleVertex const* vertices = m_Vertices.data();
    // The three pointers step through the same interleaved vertices. GL reads them during
    // DrawQuads, so m_Vertices must not be resized before that.
    glVertexPointer(2, GL_FLOAT, sizeof(ParticleVertex), &vertices->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), &vertices->u);
    glColorPointer(4, GL_FLOAT, sizeof(ParticleVertex), &vertices->r);
    renderer.DrawQuads(static_cast<int>(m_QuadCount));
}

void ParticleEffect::SaveState(SaveStateScope& scope)
{
    Object::SaveState(scope);
    scope.Set(ZUtil::Keys::visb, m_Visible);
    scope.Set(ZUtil::Keys::pos, m_Position);
    scope.Set(ZUtil::Keys::rot, m_Rotation);
    // The half size already has "scaleAll" divided out of it, so it is correct only together with
    // the scale saved below. Live particles and the emission debt are not written here.
    scope.Set(ZUtil::Keys::size, m_HalfSize);
    scope.Set(ZUtil::Keys::scle, m_Scale);
}

void ParticleEffect::RestoreState(SaveStateScope& scope)
{
    Object::RestoreState(scope);
    m_Visible = scope.Get<bool>(ZUtil::Keys::visb);
    m_Position = scope.Get<b2Vec2>(ZUtil::Keys::pos);
    m_Rotation = scope.Get<b2Rot>(ZUtil::Keys::rot);
    m_HalfSize = scope.Get<b2Vec2>(ZUtil::Keys::size);
    m_Scale = scope.Get<b2Vec2>(ZUtil::Keys::scle);
    // The cached box belongs to the old placement and has to be computed again from the restored
    // values.
    m_BoxDirty = true;
    UpdateNode();
}

} // namespace App
