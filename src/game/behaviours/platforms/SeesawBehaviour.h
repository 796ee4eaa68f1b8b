#pragma once

#include "game/physics/BoxPhysicsBehaviour.h"

#include <box2d/box2d.h>

namespace App {

// A box body pivoted at its centre that tips under load, braked by a motor
// of limited torque ("rotationalFriction") with a target speed of zero. With
// "autoCorrect" the motor turns it back towards the nearest level
// orientation, upright or upside down, fastest a quarter turn from level.
// It saves nothing of its own: the plank's angle and spin are the physics
// world's.
class SeesawBehaviour : public BoxPhysicsBehaviour {
public:
    SeesawBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;

    b2RevoluteJoint* GetJoint() const { return m_Joint; }
    // The motor speed that levels a plank at the angle (radians, any turn).
    float CorrectionSpeed(float angle) const;

protected:
    void OnPreStep(ZUtil::TimeStep const& step) override;

private:
    b2RevoluteJoint* m_Joint = nullptr;
    float m_MinAdjustSpeed = 0.0f;
    float m_MaxAdjustSpeed = 0.0f;
    bool m_AutoCorrect = false;
};

} // namespace App
