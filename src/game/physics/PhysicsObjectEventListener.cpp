/*
 * Keeps a listener's link to the one object it hears, so that whichever of the two dies first can
 * undo the registration; the event handlers do nothing until overridden.
 */
#include "game/physics/PhysicsObjectEventListener.h"

#include "game/physics/PhysicsObject.h"
#include "util/Exceptions.h"

namespace App {

PhysicsObjectEventListener::~PhysicsObjectEventListener()
{
    if (m_Source != nullptr) {
        m_Source->RemoveListener(this);
    }
}

void PhysicsObjectEventListener::OnPreStep(ZUtil::TimeStep const&) {}
void PhysicsObjectEventListener::OnPostStep(ZUtil::TimeStep const&) {}
void PhysicsObjectEventListener::OnBeginContact(bool, b2Contact*) {}
void PhysicsObjectEventListener::OnEndContact(bool, b2Contact*) {}
void PhysicsObjectEventListener::OnPreSolve(bool, b2Contact*) {}
void PhysicsObjectEventListener::OnPostSolve(bool, b2Contact*) {}

void PhysicsObjectEventListener::SetSource(PhysicsObject* source)
{
    // Setting the same source again throws too, which keeps a listener from being listed twice.
    if (m_Source != nullptr) {
        throw ZUtil::InvalidOperationException();
    }
    m_Source = source;
}

void PhysicsObjectEventListener::ClearSource() { m_Source = nullptr; }

} // namespace App
