/*
 * Waits for the player to touch a box, then sends an alternation and, some time later, unpauses
 * another object. OnStart reads the properties and listens to the box; OnBeginContact queues
 * Activate for after the physics step; Update runs the clock that wakes the object. The activated
 * flag joins them: it turns further touches away and holds the clock still until it is set.
 */
#include "game/behaviours/boss/BossActivateBehaviour.h"

#include "game/ui/ObjectLookups.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/objects/DataChecks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

BossActivateBehaviour::BossActivateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                             LevelTask* level)
    : Behaviour<Box>(id, data), m_Level(level)
{
}

void BossActivateBehaviour::OnStart()
{
    std::shared_ptr<Box> box = GetOwner();
    if (!box) {
        return;
    }
    box->AddListener(this);
    // A queued callback holds this weak reference, so it neither keeps the trigger alive nor
    // reaches one that is gone.
    m_Self = WeakSelf<BossActivateBehaviour>(*box, this);
    Properties const& properties = GetProperties();
    m_Alternate = properties.GetInt("Alternate", 0) != 0;
    m_AlternateMask = properties.GetUInt("AlternateMask", 0);
    if (m_Alternate) {
        m_Targets = CollectAlternationTargets(*m_Level);
    }
    m_Instance = FindObjectFromProperty<Object>(*m_Level, *this, "ActivateInstance");
    // An id of 0 means that no object is wanted, so the message is kept for an id that leads
    // nowhere.
    if (properties.GetUInt64("ActivateInstance", 0) != 0 && m_Instance.expired()) {
        LogMissing(*this, *box, "\"ActivateInstance\" names no object of the level; nothing is woken");
    }
    m_Timeout = CheckedFloatProperty(properties, "ActivateInstanceTimeout", 0.0f, -1.0e9f, 1.0e9f, box->Object::GetId(),
                                     GetClassName());
}

void BossActivateBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    if (m_Activated) {
        return;
    }
    b2Fixture* other = OtherFixture(side, contact);
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    std::weak_ptr<BossActivateBehaviour> self = m_Self;
    // Box2D locks its world while it reports contacts, so what the alternation changes has to wait
    // until the step is over.
    m_Level->GetCollisionWorld()->AddPostStepCallback([self](ZUtil::TimeStep const&) {
        if (std::shared_ptr<BossActivateBehaviour> trigger = self.lock()) {
            trigger->Activate();
        }
    });
}

void BossActivateBehaviour::Activate()
{
    // Several player contacts in one step queue several calls; the first acts.
    if (m_Activated) {
        return;
    }
    // Set before the alternation goes out, so that later calls from the same step find it and
    // stop.
    m_Activated = true;
    m_Time = 0.0f;
    if (m_Alternate) {
        SendAlternation(m_Targets, m_AlternateMask);
    }
}

void BossActivateBehaviour::Update(ZUtil::TimeStep const& ts)
{
    if (!m_Activated) {
        return;
    }
    float const previous = m_Time;
    m_Time += ts.GetDelta();
    std::shared_ptr<Object> instance = m_Instance.lock();
    // True in the one update that carries the clock past the timeout: with 2.0, the step from 1.99
    // to 2.01. A timeout of 0 fires on the first update after the touch, and a negative one never
    // matches a clock that starts at 0.
    if (instance && previous <= m_Timeout && m_Timeout < m_Time) {
        instance->SetPaused(false);
    }
}

void BossActivateBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::actd, m_Activated);
    scope.Set(Keys::time, m_Time);
}

void BossActivateBehaviour::RestoreState(SaveStateScope& scope)
{
    // The object's paused state is not part of this snapshot. A clock restored to before the
    // timeout passes it again and unpauses the object again.
    m_Activated = scope.Get<bool>(Keys::actd);
    m_Time = scope.Get<float>(Keys::time);
}

} // namespace App
