#pragma once

#include "game/behaviours/enemies/IBullet.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <set>

namespace App {

class BasePhysicsBehaviour;
class LevelTask;
class ParticleEffect;

// The pooled projectile that enemy turrets and the final boss fire: it waits
// hidden and paused, flies straight without gravity once fired, passes
// through whatever it overlapped in its launch sub-step (its shooter) and
// through one-way strips, and at its first solid impact goes back to the pool
// and bursts its "effect" there. It also goes back once it is out of the
// camera's view (see Style), so a shot that hits nothing frees its slot.
class PooledBulletBehaviour : public Behaviour<Actor>, public IBullet, private PhysicsObjectEventListener {
public:
    PooledBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~PooledBulletBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    bool IsActive() const override { return m_Active; }
    void Fire(std::shared_ptr<Object> const& source, b2Vec2 const& position, b2Vec2 const& direction) override;
    void Deactivate() override;

    bool IsJustFired() const { return m_JustFired; }
    float GetSpeed() const { return m_Speed; }
    std::set<std::uint64_t> const& GetOverlaps() const { return m_Overlaps; }

    // What the two kinds of bullet do differently.
    struct Style {
        // Keep the body's rotation in step with the actor.
        bool followRotation = true;
        // Added to the shooter's z index when the shooter is an actor.
        int zFromSource = 1;
        // How far outside the view (as a fraction of the view size on each
        // side) the bullet may go before it is taken back.
        float viewMargin = 0.0f;
        // Out of that view, take back only a bullet that has been in sight
        // or is not flying towards it: a shot from far off still arrives.
        bool parkOnlyWhenLeaving = false;
    };

protected:
    explicit PooledBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                   LevelTask* level, Style style);

    // Extra set-up at the end of the start, for an owner that exists.
    virtual void OnBulletStart(Actor& owner) { (void)owner; }
    // Extra launch work, after the placing and before the body gets its velocity.
    virtual void OnLaunch(Actor& owner, b2Vec2 const& direction)
    {
        (void)owner;
        (void)direction;
    }
    // Checked after each sub-step in flight: true takes the bullet back.
    virtual bool ShouldRetire() const { return false; }
    LevelTask* GetLevel() const { return m_Level; }

private:
    void OnPreSolve(bool side, b2Contact* contact) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;
    void OnHit(b2Vec2 const& point);
    // Out of view as the style says; notes whether the bullet was in sight.
    bool IsOutOfView(Actor const& owner);

    LevelTask* m_Level;
    Style m_Style;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    std::weak_ptr<PooledBulletBehaviour> m_Self;
    float m_Speed = 0.0f;
    std::weak_ptr<ParticleEffect> m_DeathEffect;
    bool m_Active = false;
    bool m_JustFired = false;
    // An impact already queued for this flight: more contacts solved in the
    // same sub-step (more fixtures, more bodies) give no second hit or burst.
    bool m_HitQueued = false;
    // This flight has been inside the camera's view.
    bool m_SeenInView = false;
    std::set<std::uint64_t> m_Overlaps;
};

} // namespace App
