#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/Box.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class LevelTask;
class ParticleEffect;

// Turns a box into water: every dynamic body that touches it is buoyed up by
// the part of its polygons and circles below the box's top, and slowed by
// linear and angular drag, with a parameter set of its own for the player.
// Bodies crossing the surface fast splash ("water1" to "water3" and a burst
// of "splashClass" particles, more the faster).
//
// Membership is counted per fixture contact and keyed by the physics
// object's id, so a body leaves the water with its last fixture and nothing
// here can point at a body or object that has gone.
class WaterAreaBehaviour : public Behaviour<Box>, private PhysicsObjectEventListener {
public:
    struct Parameters {
        float density = 0.0f;
        float linearDrag = 0.0f;
        float angularDrag = 0.0f;
        float objectDensityOverride = 0.0f;
    };

    WaterAreaBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~WaterAreaBehaviour() override;

    void OnStart() override;
    // Neither saves anything: both only keep the next sub-step from
    // splashing for the contacts that the jump in state makes.
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Whether the physics object with that id touches the water.
    bool Contains(std::uint64_t physicsObjectId) const { return m_InWater.count(physicsObjectId) != 0; }
    std::size_t GetBodyCount() const { return m_InWater.size(); }

private:
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnEndContact(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

    void Splash(b2Body const& body);
    void Buoy(PhysicsObject& object, Parameters const& parameters, float waterLine);
    struct ParameterKeys {
        char const* density;
        char const* linearDrag;
        char const* angularDrag;
        char const* objectDensityOverride;
    };
    Parameters ReadParameters(ParameterKeys const& keys, Parameters const& defaults);

    LevelTask* m_Level;
    // Physics object id -> its fixture contacts with the water.
    std::map<std::uint64_t, int> m_InWater;
    std::weak_ptr<ParticleEffect> m_SplashEffect;
    bool m_SuppressSplash = true;
    Parameters m_Objects;
    Parameters m_Player;
};

} // namespace App
