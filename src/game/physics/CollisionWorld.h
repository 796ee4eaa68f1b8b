#pragma once

#include "util/TimeStep.h"

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <vector>

namespace App {

class LevelTask;
class PhysicsObject;
class SaveStateScope;

// The physics world of one level. Level code works in pixels, Box2D in
// metres at 64 pixels each. Bodies made through CreateBody carry their
// physics object as user data; only those take part in the step hooks,
// contact events and saved state. A body made directly on the b2World (a
// joint's anchor, say) is stepped and otherwise ignored.
class CollisionWorld : public b2ContactListener {
public:
    using PostStepCallback = std::function<void(ZUtil::TimeStep const&)>;

    static constexpr float PixelsPerMetre = 64.0f;
    static constexpr float MetresPerPixel = 1.0f / PixelsPerMetre;
    static constexpr int VelocityIterations = 10;
    static constexpr int PositionIterations = 10;
    // Gravity in pixels per second squared.
    static inline b2Vec2 const Gravity{0.0f, -500.0f};

    explicit CollisionWorld(LevelTask* level);
    CollisionWorld(CollisionWorld const&) = delete;
    CollisionWorld& operator=(CollisionWorld const&) = delete;
    ~CollisionWorld() override;

    b2World* GetWorld() const { return m_World.get(); }
    LevelTask* GetLevel() const { return m_Level; }

    // Creates the body, makes the object its user data and attaches it. An
    // object that already has a body refuses it (ZUtil::InvalidOperationException)
    // and the new body is destroyed again. Not while the world steps: Box2D
    // refuses that.
    b2Body* CreateBody(PhysicsObject* object, b2BodyDef const& def);

    // Runs once, after the sub-step that is running or the next one to run,
    // when the world is not stepping and bodies may be changed. A callback
    // queued while the queue runs waits for the following sub-step.
    void AddPostStepCallback(PostStepCallback const& callback);

    // The frame's sub-steps, each: every pre-step hook, the Box2D step,
    // clearing forces, every post-step hook, then the queued callbacks.
    void Step(ZUtil::TimeStep const& frameStep);

    // One child scope per physics object, keyed by its id.
    void SaveState(SaveStateScope& scope);
    // The mirror of SaveState. A physics object with nothing saved under its
    // id (it came after the save) keeps its body as it is.
    void RestoreState(SaveStateScope& scope);

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, b2Manifold const* oldManifold) override;
    void PostSolve(b2Contact* contact, b2ContactImpulse const* impulse) override;

    // The physics object a body carries, or none.
    static PhysicsObject* GetPhysicsObject(b2Body* body);

private:
    template <typename Visit>
    void ForEachPhysicsObject(Visit const& visit);
    template <typename Forward>
    static void ForwardContact(b2Contact* contact, Forward const& forward);
    void SubStep(ZUtil::TimeStep const& subStep);
    void RunPostStepCallbacks(ZUtil::TimeStep const& subStep);

    LevelTask* m_Level;
    std::unique_ptr<b2World> m_World;
    std::vector<PostStepCallback> m_PostStepCallbacks;
};

} // namespace App
