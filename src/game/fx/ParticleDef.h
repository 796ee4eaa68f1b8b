#pragma once

#include "util/Colour.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_math.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace App {

class Animation;
class AnimationSet;
class Properties;

using RandomEngine = std::mt19937;

// A float drawn uniformly from [min, max); an empty or reversed range gives
// min without using the engine.
class UniformRange {
public:
    UniformRange(RandomEngine* engine, float min, float max) : m_Engine(engine), m_Min(min), m_Max(max) {}
    float Sample() const;

private:
    RandomEngine* m_Engine;
    float m_Min;
    float m_Max;
};

// mean + deviation x a standard normal draw; it draws even for deviation 0,
// so the engine's sequence does not depend on the data.
class NormalValue {
public:
    NormalValue(RandomEngine* engine, float mean, float deviation)
        : m_Engine(engine), m_Mean(mean), m_Deviation(deviation)
    {
    }
    float Sample() const;

private:
    RandomEngine* m_Engine;
    float m_Mean;
    float m_Deviation;
};

// One kind of particle: the distributions a new particle draws its start
// from and the fixed values that shape it, read from the properties of one
// ParticleDefSettings behaviour. All randomness comes from the level's engine.
class ParticleDef {
public:
    // Looks the "animation" id up in the set; 0, an unknown id or no set
    // leaves the kind without an animation.
    ParticleDef(RandomEngine* engine, std::shared_ptr<AnimationSet> const& animationSet, Properties const& properties);

    // A start point in the emitter box, turned with the emitter's rotation.
    b2Vec2 SamplePosition(b2AABB const& box, b2Rot const& rotation) const;
    // World units per second, before the emitter's scale and rotation.
    b2Vec2 SampleVelocity() const;
    float SampleLifetime() const { return m_Lifetime.Sample(); }
    float SampleStartAngle() const { return m_StartAngle.Sample(); }
    float SampleAngularVelocity() const { return m_AngularVelocity.Sample(); }
    float SampleAnimationStart() const { return m_AnimationStart.Sample(); }

    float GetSpawnPriority() const { return m_SpawnPriority; }
    std::int32_t GetExplosionMinimum() const { return m_ExplosionMinimum; }
    ZUtil::Colour<float> const& GetColour() const { return m_Colour; }
    float GetFadeInEnd() const { return m_FadeInEnd; }
    float GetFadeOutStart() const { return m_FadeOutStart; }
    b2Vec2 const& GetGravity() const { return m_Gravity; }
    b2Vec2 const& GetSize() const { return m_Size; }
    float GetAnimationScale() const { return m_AnimationScale; }
    std::shared_ptr<Animation> const& GetAnimation() const { return m_Animation; }
    float GetStartTime() const { return m_StartTime; }
    bool IsBounded() const { return m_Bounded; }

private:
    RandomEngine* m_Engine;
    UniformRange m_OffsetX;
    UniformRange m_OffsetY;
    float m_SpawnPriority;
    std::int32_t m_ExplosionMinimum;
    UniformRange m_Depth;
    NormalValue m_Speed;
    NormalValue m_Lifetime;
    UniformRange m_Direction;
    UniformRange m_StartAngle;
    UniformRange m_AngularVelocity;
    UniformRange m_AnimationStart;
    ZUtil::Colour<float> m_Colour;
    float m_FadeInEnd;
    float m_FadeOutStart;
    b2Vec2 m_Gravity;
    b2Vec2 m_Size;
    float m_AnimationScale;
    std::shared_ptr<Animation> m_Animation;
    float m_StartTime;
    bool m_Bounded;
};

// The kinds of one particle effect, in the order they were added, and a
// random pick among them weighted by each kind's spawn priority.
class ParticleDefSet {
public:
    explicit ParticleDefSet(RandomEngine* engine) : m_Engine(engine) {}
    ParticleDefSet(ParticleDefSet const&) = delete;
    ParticleDefSet& operator=(ParticleDefSet const&) = delete;

    ParticleDef* Add(std::shared_ptr<AnimationSet> const& animationSet, Properties const& properties);
    int GetCount() const { return static_cast<int>(m_Definitions.size()); }
    // The caller keeps the index in range.
    ParticleDef* GetDef(int index) const { return m_Definitions[static_cast<std::size_t>(index)].get(); }
    // Null when the set is empty. A kind of priority 0 is never picked unless
    // every kind has priority 0; then the last one added always is.
    ParticleDef* Pick() const;

private:
    void RebuildPickTable();

    RandomEngine* m_Engine;
    std::vector<std::unique_ptr<ParticleDef>> m_Definitions;
    float m_TotalWeight = 0.0f;
    std::map<float, ParticleDef*> m_PickTable;
};

} // namespace App
