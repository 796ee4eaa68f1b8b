#pragma once

#include "game/objects/Object.h"
#include "game/fx/ParticleDef.h"

#include "engine/renderer/IRenderNodeDelegate.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ZRenderer {
class RenderNode;
}

namespace App {

class AnimationSet;

// One particle slot. A slot without a definition is free.
struct Particle {
    ParticleDef* definition = nullptr;
    b2Vec2 start{0.0f, 0.0f};
    b2Vec2 scale{1.0f, 1.0f};
    float age = 0.0f;
    float lifetime = 0.0f;
    b2Vec2 velocity{0.0f, 0.0f};
    float angle = 0.0f; // degrees
    float angularVelocity = 0.0f; // degrees per second
    float animationStart = 0.0f; // fraction of the animation
};

// One corner of a particle quad as GL reads it: position, texture coordinate, colour.
struct ParticleVertex {
    float x = -9990.0f;
    float y = -9990.0f;
    float u = 0.0f;
    float v = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
static_assert(sizeof(ParticleVertex) == 32, "particle vertices are interleaved in 32 bytes");

// The level object that emits, moves, animates and draws sprite particles,
// in bursts or as a steady stream, from a fixed pool of slots. Each particle
// moves in closed form from its start, velocity, gravity and age; its kind
// comes from the effect's ParticleDefSettings behaviours. All live particles
// are drawn with one indexed call.
class ParticleEffect : public Object, public ZRenderer::IRenderNodeDelegate {
public:
    ParticleEffect(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
                   std::shared_ptr<LevelLayer> layer);
    ~ParticleEffect() override;

    void OnInitialise() override;
    // A ParticleDefSettings behaviour also adds its particle kind.
    bool AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour) override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override;
    // Ages, emits and lays out the particles; frozen while paused.
    void Update(ZUtil::TimeStep const& ts) override;
    void Render(ZRenderer::Renderer& renderer) override;

    // A burst of `count` particles; 0 means the effect's explosion size.
    void Explode(int count);
    void StartEmitting() { m_Emitting = true; }
    void StopEmitting() { m_Emitting = false; }
    bool IsEmitting() const { return m_Emitting; }
    void SetVisible(bool visible) { m_Visible = visible; }
    bool IsVisible() const { return m_Visible; }
    void SetDrawOrder(int drawOrder);
    int GetDrawOrder() const { return m_DrawOrder; }
    void SetScale(b2Vec2 const& scale);
    b2Vec2 GetScale() const { return m_Scale; }
    // Moves every live particle; the emitter stays.
    void Translate(b2Vec2 const& offset);
    // The emitter box in world units.
    b2AABB const& GetBox() const;

    int GetCapacity() const { return static_cast<int>(m_Particles.size()); }
    // Quads laid out by the last pass: live particles, waiting ones included.
    std::uint32_t GetQuadCount() const { return m_QuadCount; }
    float GetEmissionAccumulator() const { return m_Accumulator; }
    std::vector<Particle> const& GetParticles() const { return m_Particles; }
    std::vector<ParticleVertex> const& GetVertices() const { return m_Vertices; }
    // The render node's bounds: the box grown by every quad laid out.
    b2AABB const& GetBounds() const { return m_Bounds; }
    ParticleDefSet const& GetDefinitions() const { return m_Definitions; }

private:
    bool IsEmittingAtRate() const { return m_Emitting && m_ParticlesPerSecond > 0.0f; }
    void Spawn(Particle& particle, ParticleDef* definition, b2AABB const& box) const;
    bool UpdateParticle(Particle& particle, b2AABB const& box, ParticleVertex* quad, float dt);
    void Recount();
    void UpdateNode();

    std::shared_ptr<ZRenderer::RenderNode> m_Node;
    std::shared_ptr<AnimationSet> m_AnimationSet;
    bool m_Visible = true;
    b2Vec2 m_Position{0.0f, 0.0f};
    b2Rot m_Rotation{0.0f};
    b2Vec2 m_HalfSize{0.0f, 0.0f};
    b2Vec2 m_Scale{1.0f, 1.0f};
    int m_DrawOrder = 0;
    mutable b2AABB m_Box{};
    mutable bool m_BoxDirty = true;
    b2AABB m_Bounds{};
    int m_ExplosionSize = 0;
    bool m_Emitting = true;
    float m_ParticlesPerSecond = 0.0f;
    float m_EmissionInterval = 0.0f;
    float m_Accumulator = 0.0f;
    bool m_Additive = false;
    ParticleDefSet m_Definitions;
    std::vector<Particle> m_Particles;
    std::uint32_t m_QuadCount = 0;
    std::vector<ParticleVertex> m_Vertices;
};

} // namespace App
