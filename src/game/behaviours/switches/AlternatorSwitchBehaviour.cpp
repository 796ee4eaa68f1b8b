/*
 * Runs a switch that is pressed down from above and knocked back up from below. OnStart builds a
 * body with two sensors and gathers the level's targets. During the world step OnBeginContact only
 * records a valid touch in m_Touched; OnPostStep then plays the sound and sends the mask, since
 * targets may enable or disable bodies. The switch does not flip itself directly: its own change
 * comes back through Alternate, as one of the targets it sends to.
 */
#include "game/behaviours/switches/AlternatorSwitchBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/switches/SwitchBody.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
b2Vec2 const LowerSensorOffset(0.0f, -20.0f);
b2Vec2 const UpperSensorOffset(0.0f, 20.0f);
} // namespace

// The level must not be null: it supplies the physics object's id, which is separate from the
// behaviour's own id.
AlternatorSwitchBehaviour::AlternatorSwitchBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                     LevelTask* level)
    : Behaviour<Actor>(id, data), PhysicsObject(level->GenerateId()), m_Level(level)
{
}

void AlternatorSwitchBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    b2Body* body = CreateSwitchBody(*m_Level, *this, actor->GetPosition());
    // The fixture pointers are kept because OnBeginContact tells the two sensors apart by
    // comparing against them.
    m_LowerSensor = AddSwitchSensor(*body, LowerSensorOffset);
    m_UpperSensor = AddSwitchSensor(*body, UpperSensorOffset);
    m_OnAnimation = NeededAnimation(*this, *actor, "on");
    m_OffAnimation = NeededAnimation(*this, *actor, "off");
    m_Mask = GetProperties().GetUInt("AlternationMask", 0);
    if (GetProperties().GetInt("Alternation", 0) != 0) {
        SetOn();
    } else {
        SetOff();
    }
    m_Targets = CollectAlternationTargets(*m_Level);
}

void AlternatorSwitchBehaviour::SetOn()
{
    m_IsOn = true;
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(m_OnAnimation);
    }
    if (m_OnAnimation) {
        m_OnAnimation->Restart();
    }
}

void AlternatorSwitchBehaviour::SetOff()
{
    m_IsOn = false;
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(m_OffAnimation);
    }
    if (m_OffAnimation) {
        m_OffAnimation->Restart();
    }
}

void AlternatorSwitchBehaviour::Alternate(unsigned int mask)
{
    if (!AlternationMatches(m_Mask, mask)) {
        return;
    }
    if (m_IsOn) {
        SetOff();
    } else {
        SetOn();
    }
}

void AlternatorSwitchBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    // Another sensor overlapping the switch is no press; only solid fixtures count.
    if (OtherFixture(side, contact)->IsSensor()) {
        return;
    }
    b2Fixture* own = OwnFixture(side, contact);
    if (!m_IsOn && own == m_UpperSensor) {
        m_Touched = true;
    }
    // The lower sensor is for a hit from below: a switch standing on the
    // ground has it just under the surface, where a landing beside or on the
    // switch can graze it from above.
    if (m_IsOn && own == m_LowerSensor) {
        b2Body const* body = own->GetBody();
        // The offset is in pixels and Box2D works in metres, with y growing upwards. With an
        // unrotated body at pixel height 100 the sensor point lies at 80: a body centred at 70
        // counts as coming from below, one centred at 110 does not.
        float const sensorY = body->GetWorldPoint(CollisionWorld::MetresPerPixel * LowerSensorOffset).y;
        if (OtherFixture(side, contact)->GetBody()->GetWorldCenter().y < sensorY) {
            m_Touched = true;
        }
    }
}

void AlternatorSwitchBehaviour::OnPostStep(ZUtil::TimeStep const&)
{
    if (!m_Touched) {
        return;
    }
    // Several contacts beginning in one step have set the same flag, so they lead to one sound and
    // one sending.
    m_Touched = false;
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->PlaySound("switch", 1.0f, 1.0f);
    }
    // With a mask of 0 the sound still plays, but no target flips, the switch included.
    SendAlternation(m_Targets, m_Mask);
}

void AlternatorSwitchBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::on, m_IsOn);
    scope.Set(Keys::mask, m_Mask);
    scope.Set(Keys::dAlt, m_Touched);
}

void AlternatorSwitchBehaviour::RestoreState(SaveStateScope& scope)
{
    // The fields are written directly rather than through SetOn or SetOff, so loading neither
    // changes nor restarts an animation here.
    m_IsOn = scope.Get<bool>(Keys::on);
    m_Mask = scope.Get<unsigned int>(Keys::mask);
    m_Touched = scope.Get<bool>(Keys::dAlt);
}

} // namespace App
