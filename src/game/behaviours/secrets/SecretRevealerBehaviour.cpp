/*
 * Ties a box to a shared controller and turns the hero's contacts with the box into additions to
 * and removals from that controller's count for the box's layer. OnStart registers for contacts
 * and looks the controller up by id; both contact callbacks then go through HeroContact, so a
 * begin and its end face the same test. The controller is held weakly, and once it is gone
 * contacts have no effect.
 */
#include "game/behaviours/secrets/SecretRevealerBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/behaviours/secrets/SecretRevealerController.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/CollisionWorld.h"

namespace App {

SecretRevealerBehaviour::SecretRevealerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : Behaviour<Box>(id, data), m_Level(level)
{
}

void SecretRevealerBehaviour::OnStart()
{
    std::shared_ptr<Box> box = GetOwner();
    if (!box) {
        return;
    }
    box->AddListener(this);
    std::uint64_t const controllerId = GetProperties().GetUInt64("controller", 0);
    // The controller's object may not exist yet when this box starts, so it is created on demand.
    std::shared_ptr<Object> object =
        controllerId != 0 && m_Level != nullptr ? m_Level->FindOrCreateObject(controllerId, box->GetLayer()) : nullptr;
    if (object) {
        object->Start();
        m_Controller = FirstBehaviourOf<SecretRevealerController>(*object);
    }
    // One test covers an id of 0, no level, no such object and an object without the behaviour,
    // because the pointer is still empty in each case.
    if (m_Controller.expired()) {
        LogMissing(*this, *box, "\"controller\" names no SecretRevealerController; nothing is revealed");
    }
}

// True means that both output pointers are set, so callers use them without testing again; as
// shared pointers they also keep both objects alive during the call.
bool SecretRevealerBehaviour::HeroContact(bool isA, b2Contact* contact,
                                          std::shared_ptr<SecretRevealerController>& controller,
                                          std::shared_ptr<Box>& box) const
{
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return false;
    }
    controller = m_Controller.lock();
    box = GetOwner();
    return controller && box;
}

void SecretRevealerBehaviour::OnBeginContact(bool isA, b2Contact* contact)
{
    std::shared_ptr<SecretRevealerController> controller;
    std::shared_ptr<Box> box;
    if (HeroContact(isA, contact, controller, box)) {
        // A contact belongs to one pair of fixtures: a hero touching with two fixtures adds 2, and
        // the layer stays revealed until both contacts have ended.
        controller->AddRevealer(box->GetLayer());
    }
}

void SecretRevealerBehaviour::OnEndContact(bool isA, b2Contact* contact)
{
    std::shared_ptr<SecretRevealerController> controller;
    std::shared_ptr<Box> box;
    if (HeroContact(isA, contact, controller, box)) {
        controller->RemoveRevealer(box->GetLayer());
    }
}

} // namespace App
