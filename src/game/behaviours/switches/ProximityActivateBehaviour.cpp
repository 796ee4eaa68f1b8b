/*
 * Wakes a sleeping actor when a tracked object comes near, by writing the actor's paused flag.
 * OnStart reads the settings and collects weak references to the matching objects, and LateUpdate
 * tests them each step. m_Active mirrors the opposite of the paused flag: LateUpdate writes both,
 * and OnActorChanged copies pauses made elsewhere back into it.
 */
#include "game/behaviours/switches/ProximityActivateBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/objects/DataChecks.h"
#include "game/level/LevelTask.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <cmath>
#include <limits>

namespace App {

namespace Keys = ZUtil::Keys;

ProximityActivateBehaviour::ProximityActivateBehaviour(std::uint64_t id,
                                                       std::shared_ptr<BehaviourData const> const& data,
                                                       LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void ProximityActivateBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    Properties const& properties = GetProperties();
    // A distance that is not a number never compares as near: the actor would sleep for good unseen.
    std::uint64_t const id = actor ? actor->GetId() : 0;
    float const most = std::numeric_limits<float>::max();
    m_Distance.Set(CheckedFloatProperty(properties, "distanceX", 100.0f, 0.0f, most, id, GetClassName()),
                   CheckedFloatProperty(properties, "distanceY", 100.0f, 0.0f, most, id, GetClassName()));
    m_AutoDeactivate = properties.GetInt("autoDeactivate", 0) != 0;
    std::uint64_t const tracked = properties.GetUInt64("classToTrack", 0);
    for (auto const& object : m_Level->GetObjects()) {
        if (object->GetDataId() == tracked) {
            // The weak pointer keeps a tracked object from living on because of this list;
            // IsAnyTrackedNear skips entries that have expired.
            m_Tracked.push_back(object);
        }
    }
    // Starting from the actor's real state means that an actor already awake, without
    // "autoDeactivate", is left alone by LateUpdate.
    m_Active = actor && !actor->IsPaused();
    if (actor && m_Tracked.empty()) {
        LogMissing(*this, *actor, "\"classToTrack\" names no template of the level's objects; nothing wakes it");
    }
}

bool ProximityActivateBehaviour::IsAnyTrackedNear(b2Vec2 const& position) const
{
    for (auto const& entry : m_Tracked) {
        std::shared_ptr<IObject> object = entry.lock();
        if (!object) {
            continue;
        }
        b2Vec2 const there = object->GetPosition();
        // Both axes must be in range and the edge counts: with distances of 100, an offset of
        // (100, -40) is near and (101, 0) is not.
        if (std::fabs(position.x - there.x) <= m_Distance.x && std::fabs(position.y - there.y) <= m_Distance.y) {
            return true;
        }
    }
    return false;
}

void ProximityActivateBehaviour::LateUpdate(float)
{
    std::shared_ptr<Actor> actor = GetOwner();
    // Without "autoDeactivate" the test stops once the actor is awake. If something pauses it
    // later, OnActorChanged clears m_Active and the test resumes.
    if (!actor || (m_Active && !m_AutoDeactivate)) {
        return;
    }
    m_Active = IsAnyTrackedNear(actor->GetPosition());
    actor->SetPaused(!m_Active);
}

void ProximityActivateBehaviour::OnActorChanged(Actor& actor, std::uint32_t flags)
{
    if ((flags & ChangeFlags::Paused) != 0) {
        m_Active = !actor.IsPaused();
    }
}

void ProximityActivateBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::dist, m_Distance);
    scope.Set(Keys::actd, m_Active);
}

void ProximityActivateBehaviour::RestoreState(SaveStateScope& scope)
{
    // The tracked list and m_AutoDeactivate are not saved, so they still have to come from
    // OnStart.
    m_Distance = scope.Get<b2Vec2>(Keys::dist);
    m_Active = scope.Get<bool>(Keys::actd);
}

} // namespace App
