/*
 * Turns level properties into particle kinds and draws random start values from them. A
 * ParticleDef reads its properties once, in its constructor, and each Sample call then takes fresh
 * numbers from the shared engine. ParticleDefSet owns the kinds and keeps a table of running
 * weights for Pick, rebuilt at each Add. Since the engine is shared, the order of the draws
 * decides the values that follow.
 */
#include "game/fx/ParticleDef.h"

#include "game/level/AnimationSet.h"
#include "util/Properties.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace App {

namespace {

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;

UniformRange ReadRange(RandomEngine* engine, Properties const& properties, char const* minKey, char const* maxKey,
                       float minDefault, float maxDefault)
{
    return UniformRange(engine, properties.GetFloat(minKey, minDefault), properties.GetFloat(maxKey, maxDefault));
}

// "offsetX" alone sets both ends, so it places every particle at one fraction.
UniformRange ReadOffset(RandomEngine* engine, Properties const& properties, char const* key, char const* minKey,
                        char const* maxKey)
{
    // 0.5 is the middle of the box. The value also fills in for a missing end, so "offsetMinX" of
    // 0.2 alone gives the range 0.2 to 0.5.
    float const offset = properties.GetFloat(key, 0.5f);
    return ReadRange(engine, properties, minKey, maxKey, offset, offset);
}

UniformRange ReadOrderedRange(RandomEngine* engine, Properties const& properties, char const* minKey,
                              char const* maxKey, float minDefault, float maxDefault)
{
    float const a = properties.GetFloat(minKey, minDefault);
    float const b = properties.GetFloat(maxKey, maxDefault);
    // Sorting matters because UniformRange gives its min for a reversed range: 90 and -90 would
    // yield a constant 90 instead of a spread from -90 to 90.
    return UniformRange(engine, std::min(a, b), std::max(a, b));
}

NormalValue ReadNormal(RandomEngine* engine, Properties const& properties, char const* meanKey,
                       char const* deviationKey, float meanDefault, float deviationDefault)
{
    return NormalValue(engine, properties.GetFloat(meanKey, meanDefault),
                       properties.GetFloat(deviationKey, deviationDefault));
}

std::shared_ptr<Animation> FindAnimation(std::shared_ptr<AnimationSet> const& animationSet, std::uint64_t id)
{
    if (id == 0 || !animationSet) {
        return nullptr;
    }
    return animationSet->FindAnimation(id);
}

} // namespace

float UniformRange::Sample() const
{
    // Written as a negation so that a bound that is not a number also returns here; the standard
    // distribution requires ordered bounds.
    if (!(m_Max > m_Min)) {
        return m_Min;
    }
    return std::uniform_real_distribution<float>(m_Min, m_Max)(*m_Engine);
}

float NormalValue::Sample() const
{
    // A distribution built for each call keeps no spare value between draws, so the result depends
    // on the engine's state alone.
    float const z = std::normal_distribution<float>(0.0f, 1.0f)(*m_Engine);
    return m_Mean + m_Deviation * z;
}

ParticleDef::ParticleDef(RandomEngine* engine, std::shared_ptr<AnimationSet> const& animationSet,
                         Properties const& properties)
    : m_Engine(engine),
      m_OffsetX(ReadOffset(engine, properties, "offsetX", "offsetMinX", "offsetMaxX")),
      m_OffsetY(ReadOffset(engine, properties, "offsetY", "offsetMinY", "offsetMaxY")),
      m_SpawnPriority(properties.GetFloat("spawnPriority", 1.0f)),
      m_ExplosionMinimum(properties.GetInt("explosionMinSpawn", 0)),
      m_Depth(ReadRange(engine, properties, "depthMin", "depthMax", 0.0f, 0.0f)),
      m_Speed(ReadNormal(engine, properties, "velocityMean", "velocityStddev", 1.0f, 0.1f)),
      m_Lifetime(ReadNormal(engine, properties, "lifetimeMean", "lifetimeStddev", 1.0f, 0.1f)),
      m_Direction(ReadRange(engine, properties, "thetaMin", "thetaMax", 0.0f, 360.0f)),
      m_StartAngle(ReadRange(engine, properties, "startAngleMin", "startAngleMax", 0.0f, 360.0f)),
      m_AngularVelocity(
          ReadOrderedRange(engine, properties, "angularVelocityMin", "angularVelocityMax", -360.0f, 360.0f)),
      m_AnimationStart(ReadRange(engine, properties, "animationStartMin", "animationStartMax", 0.0f, 1.0f)),
      m_Colour(1.0f, 1.0f, 1.0f, properties.GetFloat("alpha", 1.0f)),
      m_FadeInEnd(properties.GetFloat("fadeinEnd", 0.5f)),
      m_FadeOutStart(properties.GetFloat("fadeoutStart", 0.5f)),
      m_Gravity(properties.GetFloat("gravityX", 0.0f), properties.GetFloat("gravityY", 0.0f)),
      m_Size(properties.GetFloat("sizeX", 16.0f), properties.GetFloat("sizeY", 16.0f)),
      m_AnimationScale(properties.GetFloat("animationScale", 1.0f)),
      m_Animation(FindAnimation(animationSet, properties.GetUInt64("animation", 0))),
      m_StartTime(properties.GetFloat("startTime", 0.0f)),
      m_Bounded(properties.GetInt("bounded", 0) != 0)
{
}

// Maps the fractions from 0..1 to -1..1, turns them about the centre and maps them back onto the
// box. Offsets (1, 0.5) under a quarter turn become (0.5, 1): the middle of the right edge moves
// to the middle of the upper edge. Turning fractions, not lengths, keeps the box's own
// proportions. At other angles a corner can land outside the box.
b2Vec2 ParticleDef::SamplePosition(b2AABB const& box, b2Rot const& rotation) const
{
    float const a = 2.0f * m_OffsetX.Sample() - 1.0f;
    float const b = 2.0f * m_OffsetY.Sample() - 1.0f;
    float const s = rotation.s;
    float const c = rotation.c;
    b2Vec2 const f((a * c - b * s) / 2.0f + 0.5f, (a * s + b * c) / 2.0f + 0.5f);
    return b2Vec2(box.upperBound.x * f.x + box.lowerBound.x * (1.0f - f.x),
                  box.upperBound.y * f.y + box.lowerBound.y * (1.0f - f.y));
}

b2Vec2 ParticleDef::SampleVelocity() const
{
    float const d = m_Depth.Sample();
    // Depth tilts the direction out of the screen plane and shortens what is left in it: 0.6
    // leaves a factor of 0.8. It has to stay within -1 to 1 for the root to exist.
    float const k = std::sqrt(1.0f - d * d);
    float const theta = m_Direction.Sample() * DegreesToRadians;
    float const v = m_Speed.Sample();
    return b2Vec2(k * std::cos(theta) * v, k * std::sin(theta) * v);
}

ParticleDef* ParticleDefSet::Add(std::shared_ptr<AnimationSet> const& animationSet, Properties const& properties)
{
    m_Definitions.push_back(std::make_unique<ParticleDef>(m_Engine, animationSet, properties));
    RebuildPickTable();
    // The pointer stays valid when more kinds are added, because the vector moves the owning
    // pointers and not the definitions.
    return m_Definitions.back().get();
}

void ParticleDefSet::RebuildPickTable()
{
    m_TotalWeight = 0.0f;
    m_PickTable.clear();
    for (auto const& definition : m_Definitions) {
        // The key is where the kind's share of the weight begins. Priorities 2, 0 and 3 give keys
        // 0 and 2 with a total of 5: the kind of priority 0 is overwritten by the next one at the
        // same key.
        m_PickTable[m_TotalWeight] = definition.get();
        m_TotalWeight += definition->GetSpawnPriority();
    }
}

ParticleDef* ParticleDefSet::Pick() const
{
    if (m_PickTable.empty()) {
        return nullptr;
    }
    float const r =
        m_TotalWeight > 0.0f ? std::uniform_real_distribution<float>(0.0f, m_TotalWeight)(*m_Engine) : 0.0f;
    // upper_bound finds the first share that begins after r, so the one before it holds r. With
    // keys 0 and 2, r = 1.5 picks the first kind and r = 2 the last.
    auto found = m_PickTable.upper_bound(r);
    return found == m_PickTable.begin() ? found->second : std::prev(found)->second;
}

} // namespace App
