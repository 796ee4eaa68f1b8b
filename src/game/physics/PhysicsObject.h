#pragma once

#include "game/physics/IPhysicsObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

namespace App {

// Owns one body of the collision world and passes the world's events for it
// first to its own hook, then to its listeners, first registered first.
// Derived classes override only the six On* hooks. The destructor destroys
// the body, so a physics object with a body is destroyed only while the world
// is not stepping: from an update phase, a step hook or a post-step callback.
//
// Box2D keeps a body's accumulated force to itself, yet the saved state
// records it; so forces go through ApplyForce, ApplyForceToCenter and
// ApplyTorque here, which keep a record of what the body has accumulated
// since the world last cleared its forces.
class PhysicsObject : public IPhysicsObject {
public:
    explicit PhysicsObject(std::uint64_t id);
    ~PhysicsObject() override;

    std::uint64_t GetId() const override { return m_Id; }
    b2Body* GetBody() const override { return m_Body; }
    void AttachBody(b2Body* body) override;
    void DetachBody(b2Body* body) override;
    void AddListener(PhysicsObjectEventListener* listener) override;
    void RemoveListener(PhysicsObjectEventListener* listener) override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void PreStep(ZUtil::TimeStep const& step) override;
    void PostStep(ZUtil::TimeStep const& step) override;
    void BeginContact(bool side, b2Contact* contact) override;
    void EndContact(bool side, b2Contact* contact) override;
    void PreSolve(bool side, b2Contact* contact) override;
    void PostSolve(bool side, b2Contact* contact) override;

    // The b2Body calls of the same names, recorded. Without a body they do nothing.
    void ApplyForce(b2Vec2 const& force, b2Vec2 const& point, bool wake);
    void ApplyForceToCenter(b2Vec2 const& force, bool wake);
    void ApplyTorque(float torque, bool wake);
    // What the body has accumulated through the calls above and not yet used.
    b2Vec2 GetAppliedForce() const { return m_AppliedForce; }
    float GetAppliedTorque() const { return m_AppliedTorque; }
    // The collision world calls this right after it clears the world's forces.
    void ClearAppliedForces();

protected:
    virtual void OnPreStep(ZUtil::TimeStep const& step);
    virtual void OnPostStep(ZUtil::TimeStep const& step);
    virtual void OnBeginContact(bool side, b2Contact* contact);
    virtual void OnEndContact(bool side, b2Contact* contact);
    virtual void OnPreSolve(bool side, b2Contact* contact);
    virtual void OnPostSolve(bool side, b2Contact* contact);

private:
    template <typename Event>
    void Dispatch(Event const& event);
    bool AccumulatesForce(bool wake) const;
    void ReplaceAppliedForces(b2Vec2 const& force, float torque);

    std::uint64_t m_Id;
    b2Body* m_Body = nullptr;
    std::vector<PhysicsObjectEventListener*> m_Listeners;
    b2Vec2 m_AppliedForce{0.0f, 0.0f};
    float m_AppliedTorque = 0.0f;
};

} // namespace App
