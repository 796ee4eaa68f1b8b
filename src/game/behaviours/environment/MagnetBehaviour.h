#pragma once

#include "game/objects/ActletMatrix.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class AnimationInstance;
class LevelTask;

// A strip of actlet cells that makes a magnet floor over the body of the
// same object's box-group physics behaviour. While the player stands on it,
// the player is told so and the cells under its contact points show
// "active"; all others show "idle". All cells play in step with the
// magnet's own clock. Nothing is saved.
class MagnetBehaviour : public Behaviour<ActletMatrix>, private PhysicsObjectEventListener {
public:
    MagnetBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~MagnetBehaviour() override;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    float GetClock() const { return m_Clock; }
    // The cell under a world x in pixels, counted across the whole width.
    int CellIndexAt(float x) const;

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPostSolve(bool side, b2Contact* contact) override;
    void Light(ActletMatrix& matrix, int index);

    LevelTask* m_Level;
    float m_Clock = 0.0f;
    std::vector<std::shared_ptr<AnimationInstance>> m_IdleAnimations;
    std::vector<std::shared_ptr<AnimationInstance>> m_ActiveAnimations;
};

} // namespace App
