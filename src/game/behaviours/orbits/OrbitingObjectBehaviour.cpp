/*
 * Creates a second actor at start and keeps it on a circle round the owner. OnStart reads the path
 * and makes the companion; from then on the pre-step of the owner's physics behaviour drives the
 * motion. Each pre-step copies the owner's states to the companion, advances the clock and
 * computes the place afresh from the path and the owner's position. The companion and both physics
 * behaviours are held weakly, so each use has to lock them first.
 */
#include "game/behaviours/orbits/OrbitingObjectBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Log.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourLookup.h"
#include "game/physics/BasePhysicsBehaviour.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

OrbitingObjectBehaviour::OrbitingObjectBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void OrbitingObjectBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    if (std::shared_ptr<BasePhysicsBehaviour> physics = FirstBehaviourOf<BasePhysicsBehaviour>(*actor)) {
        physics->AddListener(this);
        m_OwnerPhysics = physics;
    } else {
        // Its steps come from the body's pre-step; without one the companion stays put.
        LogMissing(*this, *actor, "no physics behaviour; its companion stays put");
    }
    Properties const& properties = GetProperties();
    float scale = properties.GetFloat("scale", 1.0f);
    // Checked before use because the scale sets both the companion's size and the radius of its
    // orbit.
    if (!std::isfinite(scale)) {
        ZUtil::Log((boost::format("Object %1%, OrbitingObjectBehaviour: \"scale\" is not a number; using 1.") %
                    actor->GetId()).str());
        scale = 1.0f;
    }
    std::uint64_t const templateId = properties.GetUInt64("class", 0);
    if (templateId != 0 && m_Level != nullptr) {
        auto companion = std::dynamic_pointer_cast<Actor>(m_Level->CreateObject(templateId, actor->GetLayer()));
        if (companion) {
            companion->Start();
            companion->SetScale(b2Vec2(scale, scale));
            m_CompanionPhysics = FirstBehaviourOf<BasePhysicsBehaviour>(*companion);
            m_Companion = companion;
        }
    }
    // Covers a class of 0, a null level and a failed creation alike, since each of them leaves the
    // weak pointer empty.
    if (m_Companion.expired()) {
        LogMissing(*this, *actor, "\"class\" names no actor template; nothing orbits");
    }
    // Scale 2 with radius 50 gives an orbit of 100 pixels. CheckData sees the product, so its
    // fallback of 100 is not scaled again.
    m_Path.radius = scale * properties.GetFloat("radius", 100.0f);
    m_Path.period = properties.GetFloat("period", 1.0f);
    m_Path.startAngle = properties.GetFloat("startAngle", 0.0f);
    m_Path.CheckData(*this, *actor);
    m_Time = 0.0f;
    // Puts the companion on its orbit before the first pre-step; without a physics behaviour to
    // listen to, this is where it stays.
    PlaceObject();
}

void OrbitingObjectBehaviour::PlaceObject()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<Actor> companion = m_Companion.lock();
    if (actor && companion) {
        // The centre is read anew on each call, which is what makes the orbit follow a moving
        // owner.
        companion->SetPosition(m_Path.PointAt(actor->GetPosition(), m_Time));
    }
}

void OrbitingObjectBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<Actor> companion = m_Companion.lock();
    if (actor && companion) {
        companion->SetPaused(actor->IsPaused());
        companion->SetVisible(actor->IsVisible());
        auto ownerPhysics = m_OwnerPhysics.lock();
        auto companionPhysics = m_CompanionPhysics.lock();
        // The active state can be passed on only when both sides have a physics behaviour; the
        // companion is still moved without it.
        if (ownerPhysics && companionPhysics) {
            companionPhysics->SetPhysicsActive(ownerPhysics->IsPhysicsActive());
        }
    }
    // The clock runs on even when the companion is gone.
    m_Time += step.GetDelta();
    PlaceObject();
}

void OrbitingObjectBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(ZUtil::Keys::rdus, m_Path.radius);
    scope.Set(ZUtil::Keys::perd, m_Path.period);
    scope.Set(ZUtil::Keys::sAng, m_Path.startAngle);
    scope.Set(ZUtil::Keys::time, m_Time);
}

void OrbitingObjectBehaviour::RestoreState(SaveStateScope& scope)
{
    // Only the path and the clock come back here; the next pre-step computes the companion's place
    // from them and from the owner's position.
    m_Path.radius = scope.Get<float>(ZUtil::Keys::rdus);
    m_Path.period = scope.Get<float>(ZUtil::Keys::perd);
    m_Path.startAngle = scope.Get<float>(ZUtil::Keys::sAng);
    m_Time = scope.Get<float>(ZUtil::Keys::time);
}

} // namespace App
