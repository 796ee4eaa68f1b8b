/*
 * Makes a box behave as water: bodies entering or leaving it splash, and those inside are lifted
 * and slowed. The contact callbacks count the touching fixtures of each physics object in
 * m_InWater, and that count decides both when Splash runs and which objects OnPostStep hands to
 * Buoy. Buoy adds up the submerged parts of the body's fixtures and applies lift, drag and a
 * braking torque, with separate parameters for the player. Saving or restoring mutes splashes
 * until the next OnPostStep has run.
 */
#include "game/behaviours/environment/WaterAreaBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/TimeStep.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/environment/Buoyancy.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace App {

namespace {

// Speeds are in pixels per second: the splash grows from its fewest particles at 100 to its most
// at 600.
constexpr float SplashSpeed = 100.0f;
constexpr float SplashSpeedRange = 500.0f;
constexpr int FewestSplashParticles = 10;
constexpr int MostSplashParticles = 40;
constexpr int SplashDrawOrder = 100;
// The level's gravity in metres per second squared, whatever a body's gravity scale.
constexpr float Gravity = 500.0f / 64.0f;

b2Body* OtherBody(bool side, b2Contact* contact)
{
    // When side is true the water's own fixture is A, so the other body is on B.
    return (side ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
}

bool IsPlayer(PhysicsObject const* object) { return dynamic_cast<RuxPlayerBehaviour const*>(object) != nullptr; }

} // namespace

WaterAreaBehaviour::WaterAreaBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

WaterAreaBehaviour::~WaterAreaBehaviour() = default;

WaterAreaBehaviour::Parameters WaterAreaBehaviour::ReadParameters(ParameterKeys const& keys,
                                                                  Parameters const& defaults)
{
    std::shared_ptr<Box> const box = GetOwner();
    Properties const& properties = GetProperties();
    // The same fallback serves for an absent key and for the finite check.
    auto const read = [&](char const* key, float fallback) {
        return CheckFinite(*this, box.get(), key, properties.GetFloat(key, fallback), fallback);
    };
    Parameters parameters;
    parameters.density = read(keys.density, defaults.density);
    parameters.linearDrag = read(keys.linearDrag, defaults.linearDrag);
    parameters.angularDrag = read(keys.angularDrag, defaults.angularDrag);
    parameters.objectDensityOverride = read(keys.objectDensityOverride, defaults.objectDensityOverride);
    return parameters;
}

void WaterAreaBehaviour::OnStart()
{
    std::shared_ptr<Box> const box = GetOwner();
    if (!box) {
        return;
    }
    box->AddListener(this);
    // Lowers the surface by 4 pixels. Splashes and buoyancy both take the water line from the
    // box's top, so they move with it.
    box->SetPosition(box->GetPosition() - b2Vec2(0.0f, 4.0f));
    m_Objects = ReadParameters({"density", "linearDrag", "angularDrag", "objectDensityOverride"},
                               Parameters{1.75f, 5.0f, 10.0f, 0.0f});
    m_Player = ReadParameters({"toboDensity", "toboLinearDrag", "toboAngularDrag", "toboObjectDensityOverride"},
                              Parameters{15.0f, 20.0f, 0.0f, 0.0f});
    // Without a splash class, or with one that is no particle effect, a fast entry still makes its
    // sound.
    if (std::uint64_t const splashId = GetProperties().GetUInt64("splashClass", 0); splashId != 0) {
        auto effect = std::dynamic_pointer_cast<ParticleEffect>(m_Level->FindOrCreateObject(splashId, box->GetLayer()));
        if (effect) {
            // Raises the effect to at least this draw order but never lowers a higher one.
            effect->SetDrawOrder(std::max(effect->GetDrawOrder(), SplashDrawOrder));
            m_SplashEffect = effect;
        } else {
            LogMissing(*this, *box, "\"splashClass\" names no particle effect; nothing splashes");
        }
    }
}

// The first fixture of a body in and its last fixture out are the body's
// crossings of the surface; the others make no second splash.
void WaterAreaBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    b2Body* const body = OtherBody(side, contact);
    PhysicsObject* const object = CollisionWorld::GetPhysicsObject(body);
    // Counting goes by object id: a body with three fixtures splashes at the first, counts up to
    // 3, and splashes again when the count is back at 0. A body without an object cannot be
    // counted, so each of its fixtures may splash.
    if (object == nullptr || m_InWater[object->GetId()]++ == 0) {
        Splash(*body);
    }
}

void WaterAreaBehaviour::OnEndContact(bool side, b2Contact* contact)
{
    b2Body* const body = OtherBody(side, contact);
    PhysicsObject* const object = CollisionWorld::GetPhysicsObject(body);
    if (object == nullptr) {
        Splash(*body);
        return;
    }
    auto const found = m_InWater.find(object->GetId());
    // An end without a counted begin is ignored, so the count cannot go below zero.
    if (found == m_InWater.end()) {
        return;
    }
    if (--found->second <= 0) {
        // The entry must go at zero, since OnPostStep takes an empty map to mean that nothing is
        // in the water.
        m_InWater.erase(found);
        Splash(*body);
    }
}

void WaterAreaBehaviour::Splash(b2Body const& body)
{
    if (m_SuppressSplash) {
        return;
    }
    // Only vertical speed matters, so a body sliding in sideways makes no splash.
    float const speed = std::fabs(body.GetLinearVelocity().y) * CollisionWorld::PixelsPerMetre;
    if (!(speed >= SplashSpeed)) {
        return;
    }
    std::shared_ptr<Box> const box = GetOwner();
    if (!box) {
        return;
    }
    int const sample = std::uniform_int_distribution<int>(1, 3)(*m_Level->GetRandomEngine());
    box->PlaySound((boost::format("water%1%") % sample).str(), 1.0f, 1.0f);
    if (std::shared_ptr<ParticleEffect> const effect = m_SplashEffect.lock()) {
        effect->SetPosition(b2Vec2(body.GetPosition().x * CollisionWorld::PixelsPerMetre,
                                   box->GetPosition().y + box->GetHalfSize().y));
        float const t = (speed - SplashSpeed) / SplashSpeedRange;
        int count = FewestSplashParticles;
        if (t >= 1.0f) {
            count = MostSplashParticles;
        } else if (t > 0.0f) {
            // Blends between the two counts: a speed of 350 gives t = 0.5 and 25 particles.
            count = static_cast<int>(MostSplashParticles * t + FewestSplashParticles * (1.0f - t));
        }
        effect->Explode(count);
    }
}

void WaterAreaBehaviour::OnPostStep(ZUtil::TimeStep const&)
{
    std::shared_ptr<Box> const box = GetOwner();
    if (box && !m_InWater.empty()) {
        // The water reaches down and sideways without end from the top of the box.
        float const waterLine = box->GetAABB().upperBound.y * CollisionWorld::MetresPerPixel;
        for (b2Body* body = m_Level->GetCollisionWorld()->GetWorld()->GetBodyList(); body != nullptr;
             body = body->GetNext()) {
            PhysicsObject* const object = CollisionWorld::GetPhysicsObject(body);
            // Requiring the object's main body means an object with several bodies is buoyed once,
            // not once for each body.
            if (object != nullptr && object->GetBody() == body && Contains(object->GetId())) {
                Buoy(*object, IsPlayer(object) ? m_Player : m_Objects, waterLine);
            }
        }
    }
    // Cleared only after the sub-step's contacts have been reported. Those were still counted,
    // because the callbacks change the count before Splash looks at this flag.
    m_SuppressSplash = false;
}

void WaterAreaBehaviour::Buoy(PhysicsObject& object, Parameters const& parameters, float waterLine)
{
    b2Body* const body = object.GetBody();
    // A sleeping body gets no forces, so one that has come to rest is not disturbed by the water.
    if (body->GetType() != b2_dynamicBody || !body->IsAwake() || !body->IsEnabled()) {
        return;
    }
    float area = 0.0f;
    b2Vec2 areaCentre(0.0f, 0.0f);
    float weight = 0.0f;
    b2Vec2 weightCentre(0.0f, 0.0f);
    for (b2Fixture const* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext()) {
        SubmergedPart const part = SubmergedFixture(*fixture, waterLine);
        // A nonzero override makes all fixtures weigh the same; its size is not used. The weight
        // only moves the point of lift: equal areas at x = 0 and x = 4 with densities 1 and 3 put
        // it at 3, while drag acts at 2.
        float const w = parameters.objectDensityOverride != 0.0f ? 1.0f : fixture->GetDensity();
        area += part.area;
        areaCentre += part.area * part.centroid;
        weight += part.area * w;
        weightCentre += (part.area * w) * part.centroid;
    }
    // Prevents dividing by zero below. Without the override, a body whose fixtures all have
    // density 0 gets neither lift nor drag.
    if (area < b2_epsilon || weight < b2_epsilon) {
        return;
    }
    areaCentre *= 1.0f / area;
    weightCentre *= 1.0f / weight;

    // Lift equals the weight of the displaced water. Fully under, a body of mean density 1 in
    // water of 1.75 is pushed up with 1.75 times its own weight at a gravity scale of 1.
    object.ApplyForce(b2Vec2(0.0f, parameters.density * area * Gravity), weightCentre, true);
    b2Vec2 const velocity = body->GetLinearVelocityFromWorldPoint(areaCentre);
    // Drag opposes the velocity at the centre of the submerged area, not at the body's centre, so
    // a spinning body that is partly under is slowed there too.
    object.ApplyForce(-(parameters.linearDrag * area) * velocity, areaCentre, true);
    float const mass = body->GetMass();
    if (mass > 0.0f) {
        float const inertia = body->GetInertia();
        // Dividing inertia by mass leaves a factor that depends on the body's shape and size, not
        // on how heavy it is.
        object.ApplyTorque(-(inertia / mass) * area * body->GetAngularVelocity() * parameters.angularDrag, true);
    }
}

// Nothing is written to the scope; saving only mutes the splashes of the next sub-step.
void WaterAreaBehaviour::SaveState(SaveStateScope&) { m_SuppressSplash = true; }

void WaterAreaBehaviour::RestoreState(SaveStateScope&) { m_SuppressSplash = true; }

} // namespace App
