#pragma once

#include <cstdint>

class b2Body;
class b2Contact;

namespace ZUtil {
class TimeStep;
}

namespace App {

class PhysicsObjectEventListener;
class SaveStateScope;

// The owner side of one Box2D body: its id, its body, its listeners, the
// world's step and contact events for that body, and the body's saved state.
class IPhysicsObject {
public:
    IPhysicsObject() = default;
    IPhysicsObject(IPhysicsObject const&) = delete;
    IPhysicsObject& operator=(IPhysicsObject const&) = delete;
    virtual ~IPhysicsObject() = default;

    virtual std::uint64_t GetId() const = 0;
    virtual b2Body* GetBody() const = 0;
    virtual void AttachBody(b2Body* body) = 0;
    virtual void DetachBody(b2Body* body) = 0;
    virtual void AddListener(PhysicsObjectEventListener* listener) = 0;
    virtual void RemoveListener(PhysicsObjectEventListener* listener) = 0;
    virtual void SaveState(SaveStateScope& scope) = 0;
    virtual void RestoreState(SaveStateScope& scope) = 0;
    virtual void PreStep(ZUtil::TimeStep const& step) = 0;
    virtual void PostStep(ZUtil::TimeStep const& step) = 0;
    // side is true when this object's body owns fixture A of the contact.
    virtual void BeginContact(bool side, b2Contact* contact) = 0;
    virtual void EndContact(bool side, b2Contact* contact) = 0;
    virtual void PreSolve(bool side, b2Contact* contact) = 0;
    virtual void PostSolve(bool side, b2Contact* contact) = 0;
};

} // namespace App
