#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class LevelTask;

// Swings a chain of links and a ball from its actor like a pendulum. No
// joints: before each sub-step every piece gets the speed that brings it to
// its place on the swinging line. Its own static body, with no fixtures, is
// how the collision world reaches its pre-step hook.
class WreckingBallControllerBehaviour : public Behaviour<Actor>, private PhysicsObject {
public:
    WreckingBallControllerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                    LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // The chain's direction from the anchor at the current time.
    b2Vec2 GetDirection() const;
    // Where each live piece belongs now, in chain order (pixels).
    std::vector<b2Vec2> GetTargets() const;
    std::size_t GetPieceCount() const { return m_Pieces.size(); }
    std::shared_ptr<Actor> GetPiece(std::size_t index) const { return m_Pieces.at(index).actor.lock(); }
    float GetTime() const { return m_Time; }

private:
    struct Piece {
        std::weak_ptr<Actor> actor;
        std::weak_ptr<PhysicsObject> physics;
    };

    void OnPreStep(ZUtil::TimeStep const& step) override;
    // False when the template cannot make an actor.
    bool Spawn(std::uint64_t templateId, Actor& anchor);
    void Layout();
    void Drive(ZUtil::TimeStep const& step);
    void CheckData(Actor const& anchor);

    LevelTask* m_Level;
    float m_LinkSpacing = 1.0f;
    float m_LastLinkSpacing = 1.0f;
    std::vector<Piece> m_Pieces;
    float m_Period = 1.0f;
    float m_MaxAngle = 0.0f;
    float m_TimeOffset = 0.0f;
    float m_Time = 0.0f;
};

} // namespace App
