/*
 * Creates a level object's behaviours from its record, starts them, hands them each update phase,
 * and saves or restores them by id. Initialise, Start and LateUpdate set a flag and then call the
 * matching overridable method, so a kind can change the work without losing the guard against
 * repeats. EarlyUpdate clears the late-update flag for the next frame. A pause of the object or
 * its layer reaches the behaviours as a zero step.
 */
#include "game/objects/Object.h"

#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/DataChecks.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/ObjectData.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <utility>

namespace App {

Object::Object(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
               std::shared_ptr<LevelLayer> layer)
    : m_Level(level), m_Record(std::move(record)), m_Id(id), m_Layer(std::move(layer))
{
}

Object::~Object() = default;

void Object::Initialise()
{
    if (m_Initialised) {
        return;
    }
    // Set before the work, so a call that comes back here during OnInitialise returns at once
    // instead of creating the behaviours twice.
    m_Initialised = true;
    OnInitialise();
}

void Object::OnInitialise()
{
    m_Paused = m_Record->IsStartPaused();
    for (auto const& data : m_Record->GetBehaviours()) {
        // Every record uses up an id, also one whose class nobody knows.
        std::uint64_t const id = m_Level->GenerateId();
        std::shared_ptr<IBehaviour> behaviour = m_Level->CreateBehaviour(id, data);
        // A null behaviour is skipped without a log line; one that refuses this object is logged
        // and stays off the list.
        if (behaviour && !AddBehaviour(behaviour)) {
            LogMissingPart(m_Id, GetDataId(), behaviour->GetClassName(),
                           "takes another kind of object; it is left out");
        }
    }
}

bool Object::AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour)
{
    std::shared_ptr<IObject> self = shared_from_this();
    // Attached before it is listed, so a behaviour that refuses its owner gets no start, update or
    // save from this object.
    if (!behaviour->Attach(self)) {
        return false;
    }
    m_Behaviours.push_back(behaviour);
    return true;
}

void Object::SaveState(SaveStateScope& scope)
{
    scope.Set<bool>(ZUtil::Keys::paus, m_Paused);
    for (auto const& behaviour : m_Behaviours) {
        // RestoreState looks up the same id, so a behaviour finds its state again only if it has
        // the id it was saved under.
        SaveStateScope child = scope.GetChild(behaviour->GetId());
        behaviour->SaveState(child);
    }
}

void Object::RestoreState(SaveStateScope& scope)
{
    if (scope.Has(ZUtil::Keys::paus)) {
        m_Paused = scope.Get<bool>(ZUtil::Keys::paus);
    }
    for (auto const& behaviour : m_Behaviours) {
        std::uint64_t const id = behaviour->GetId();
        if (!scope.Has(id)) {
            continue;
        }
        SaveStateScope child = scope.GetChild(id);
        behaviour->RestoreState(child);
    }
}

std::uint64_t Object::GetDataId() const { return m_Record->GetClassId(); }

bool Object::IsTickable() const { return m_Record->GetProperties().GetInt("noTick", 0) == 0; }

Properties const& Object::GetProperties() const { return m_Record->GetProperties(); }

void Object::Start()
{
    if (m_Started) {
        return;
    }
    // A behaviour's Start starts its owner first; the flag is already set by then, which ends that
    // recursion.
    m_Started = true;
    OnStart();
}

void Object::OnStart()
{
    // By index: a behaviour's start may add behaviours to this object.
    for (std::size_t i = 0; i < m_Behaviours.size(); ++i) {
        std::shared_ptr<IBehaviour> behaviour = m_Behaviours[i];
        behaviour->Start();
    }
}

bool Object::IsFrozen() const { return m_Paused || (m_Layer && m_Layer->IsPaused()); }

ZUtil::TimeStep Object::GetObjectStep(ZUtil::TimeStep const& ts) const
{
    // The real delta still goes through, so a behaviour can keep real time while the object is
    // paused.
    return IsFrozen() ? ZUtil::TimeStep(0, ts.GetRealDelta(), 0.0f) : ts;
}

void Object::EarlyUpdate(ZUtil::TimeStep const& ts)
{
    (void)ts;
    for (std::size_t i = 0; i < m_Behaviours.size(); ++i) {
        std::shared_ptr<IBehaviour> behaviour = m_Behaviours[i];
        behaviour->EarlyUpdate();
    }
    m_LateUpdated = false;
}

void Object::PreUpdate(ZUtil::TimeStep const& ts)
{
    ZUtil::TimeStep const step = GetObjectStep(ts);
    // The size is read again on each pass, so a behaviour added during the loop is updated in this
    // same phase. The local pointer keeps each one alive through its call.
    for (std::size_t i = 0; i < m_Behaviours.size(); ++i) {
        std::shared_ptr<IBehaviour> behaviour = m_Behaviours[i];
        behaviour->PreUpdate(step);
    }
}

void Object::Update(ZUtil::TimeStep const& ts)
{
    ZUtil::TimeStep const step = GetObjectStep(ts);
    for (std::size_t i = 0; i < m_Behaviours.size(); ++i) {
        std::shared_ptr<IBehaviour> behaviour = m_Behaviours[i];
        behaviour->Update(step);
    }
}

void Object::LateUpdate(float value)
{
    if (m_LateUpdated) {
        return;
    }
    m_LateUpdated = true;
    OnLateUpdate(value);
}

void Object::OnLateUpdate(float value)
{
    for (std::size_t i = 0; i < m_Behaviours.size(); ++i) {
        std::shared_ptr<IBehaviour> behaviour = m_Behaviours[i];
        behaviour->LateUpdate(value);
    }
}

void Object::PlaySound(std::string const& name, float pitch, float gain)
{
    PlaySoundAt(name, GetPosition(), pitch, gain);
}

void Object::PlaySoundAt(std::string const& name, b2Vec2 const& position, float pitch, float gain)
{
    if (m_SoundMuted) {
        return;
    }
    ZEngine::Engine* engine = ZEngine::Engine::GetInstance();
    ZAudio::ISoundManager* sounds = engine != nullptr ? engine->GetSoundManager() : nullptr;
    // Without an engine, sound manager or sample the call ends silently.
    if (sounds == nullptr || !sounds->HasSample(name)) {
        return;
    }
    // At a level speed of 0.5 a pitch of 1.0 plays at 0.5.
    sounds->Play(name, position, pitch * m_Level->GetSpeed(), gain);
}

} // namespace App
