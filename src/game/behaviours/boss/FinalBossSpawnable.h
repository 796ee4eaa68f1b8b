#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class Actor;
class BasePhysicsBehaviour;
class DiagonalBehaviour;
class FinalBossBehaviour;
class KillableEnemyBehaviour;
class LevelTask;
class OrbitBehaviour;
class OscillatingBehaviour;
class ParticleEffect;

// One pooled enemy or obstacle of the final boss's arena: made once from its
// template when the boss starts, parked hidden, and brought into play at a
// fixed offset from the area's base point.
class FinalBossBehaviourEnemySpawnable {
public:
    FinalBossBehaviourEnemySpawnable(LevelTask* level, FinalBossBehaviour* boss);
    virtual ~FinalBossBehaviourEnemySpawnable();
    FinalBossBehaviourEnemySpawnable(FinalBossBehaviourEnemySpawnable const&) = delete;
    FinalBossBehaviourEnemySpawnable& operator=(FinalBossBehaviourEnemySpawnable const&) = delete;

    b2Vec2 GetSpawnPosition(b2Vec2 const& base) const { return base + m_Offset; }
    virtual bool IsSpawned() const = 0;
    virtual void Spawn(b2Vec2 const& base) = 0;
    // Bursts the death effect at the object and parks it; nothing when not in play.
    virtual void Kill() = 0;

    // Whether a template gave this slot an object that still exists: an empty
    // slot is never chosen for a wave.
    bool HasObject() const { return !m_Object.expired(); }
    std::shared_ptr<Actor> GetObject() const { return m_Object.lock(); }
    b2Vec2 GetOffset() const { return m_Offset; }

protected:
    // Makes the slot's own object from the template on the boss's layer; empty
    // when the template is no actor.
    std::shared_ptr<Actor> MakeObject(b2Vec2 const& offset, std::uint64_t objectTemplate);
    void BindEffect(std::uint64_t effectTemplate);
    void BurstDeathEffect() const;

    LevelTask* m_Level;
    FinalBossBehaviour* m_Boss;
    b2Vec2 m_Offset{0.0f, 0.0f};
    std::weak_ptr<Actor> m_Object;
    std::weak_ptr<ParticleEffect> m_DeathEffect;
};

// A spike block: paused with its physics off while parked; the boss ages it
// and kills it once it has been in play for a while.
class FinalBossBehaviourObstacle : public FinalBossBehaviourEnemySpawnable {
public:
    using FinalBossBehaviourEnemySpawnable::FinalBossBehaviourEnemySpawnable;

    void Bind(b2Vec2 const& offset, std::uint64_t objectTemplate, std::uint64_t effectTemplate);
    void Despawn();
    bool IsSpawned() const override { return m_Spawned; }
    void Spawn(b2Vec2 const& base) override;
    void Kill() override;

    float GetLifetime() const { return m_Lifetime; }
    void AddLifetime(float seconds) { m_Lifetime += seconds; }
    // Kept by the boss's snapshot, since the slot is no level object.
    void SetSpawnState(bool spawned, float lifetime)
    {
        m_Spawned = spawned;
        m_Lifetime = lifetime;
    }

private:
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    bool m_Spawned = false;
    float m_Lifetime = 0.0f;
};

// An enemy: parked and brought back through its killable behaviour, and set
// on its path or orbit when it comes into play.
class FinalBossBehaviourEnemy : public FinalBossBehaviourEnemySpawnable {
public:
    using FinalBossBehaviourEnemySpawnable::FinalBossBehaviourEnemySpawnable;

    void Bind(b2Vec2 const& offset, std::uint64_t objectTemplate, std::uint64_t effectTemplate);
    void Despawn();
    // In play while its killable behaviour is not dead; an enemy without one
    // stays in play for ever, a slot without an object never is.
    bool IsSpawned() const override;
    void Spawn(b2Vec2 const& base) override;
    void Kill() override;

    void SetPath(b2Vec2 const& direction, float minMove, float maxMove, float speed);
    void SetOrbit(float radius, float period, float startAngle);

private:
    std::weak_ptr<KillableEnemyBehaviour> m_Killable;
    std::weak_ptr<OscillatingBehaviour> m_Oscillating;
    std::weak_ptr<DiagonalBehaviour> m_Diagonal;
    std::weak_ptr<OrbitBehaviour> m_Orbit;
    b2Vec2 m_PathDirection{0.0f, 0.0f};
    float m_PathMin = 0.0f;
    float m_PathMax = 0.0f;
    float m_PathSpeed = 0.0f;
    float m_OrbitRadius = 0.0f;
    float m_OrbitPeriod = 0.0f;
    float m_OrbitStartAngle = 0.0f;
};

} // namespace App
