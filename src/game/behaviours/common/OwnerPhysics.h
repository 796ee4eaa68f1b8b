#pragma once

#include <memory>
#include <string>

namespace App {

class BasePhysicsBehaviour;
class IBehaviour;
class IObject;
class PhysicsObjectEventListener;

// What a behaviour that works through its owner's body needs of it at start.
enum class BodyNeed {
    // The physics behaviour; the listener joins it whether or not it made a body.
    AnyPhysics,
    // A physics behaviour that made a body; the listener joins only such a one.
    WithBody,
};

// The opening of OnStart for a behaviour that works through its owner's
// first physics behaviour: that behaviour, started, with the listener joined.
// Empty without an owner (nothing to say), and empty when the owner lacks
// what `need` asks for, which is said once: `missing` names what is missing
// and what the behaviour does without it.
std::shared_ptr<BasePhysicsBehaviour> OwnerPhysics(IObject const* owner, IBehaviour const& behaviour,
                                                   PhysicsObjectEventListener& listener, BodyNeed need,
                                                   std::string const& missing);

} // namespace App
