#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class BasePhysicsBehaviour;
class EnemyJumperBehaviour;
class LevelTask;

// A ball that two jumping frogs ("frogLeft", "frogRight") pass to each other
// on ballistic arcs timed to meet each frog while it rises, with a fresh
// random spin at every throw. The first solid contact with anything else
// ends the game: the frogs stop their special jumping and the ball is left
// to the physics world.
class FrogSpecialBallBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    FrogSpecialBallBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~FrogSpecialBallBehaviour() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Puts the ball at from (pixels) on the arc that reaches to when the
    // current flight time is up.
    void Throw(b2Vec2 const& from, b2Vec2 const& to);
    // After the sub-step in which a frog touched it: on to the other frog.
    void PassTo(ZUtil::TimeStep const& step, b2Vec2 const& target);

    bool IsRunning() const { return m_Running; }
    float GetTimer() const { return m_Timer; }
    std::uint64_t GetLastFrog() const { return m_LastFrog; }
    b2Vec2 GetLeftCatch() const { return m_LeftCatch; }
    b2Vec2 GetRightCatch() const { return m_RightCatch; }
    // The flight time of a throw made now, seconds.
    float FlightTime() const;

private:
    void OnPreSolve(bool side, b2Contact* contact) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;
    void PassOnTouch(b2Contact* contact, std::uint64_t frogId, std::uint64_t otherId, b2Vec2 const& target);

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    float m_Period = 2.0f;
    std::uint64_t m_LeftFrogId = 0;
    std::uint64_t m_RightFrogId = 0;
    std::weak_ptr<EnemyJumperBehaviour> m_LeftJumper;
    std::weak_ptr<EnemyJumperBehaviour> m_RightJumper;
    b2Vec2 m_LeftCatch{0.0f, 0.0f};
    b2Vec2 m_RightCatch{0.0f, 0.0f};
    bool m_Running = false;
    std::uint64_t m_LastFrog = 0;
    float m_Timer = 0.0f;
};

} // namespace App
