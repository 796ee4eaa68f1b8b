#pragma once

#include "game/objects/IObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZUtil {
class TimeStep;
}

namespace App {

// The base of every level object: binds it to its level, record and layer,
// creates and drives its behaviours, and saves and restores its own and its
// behaviours' state. Kinds supply the position.
class Object : public IObject, public std::enable_shared_from_this<Object> {
public:
    Object(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
           std::shared_ptr<LevelLayer> layer);
    ~Object() override;

    void Initialise() override;
    // Takes the start-paused flag, then creates one behaviour per behaviour
    // record through the level; every kind that overrides this calls it first.
    void OnInitialise() override;
    // Throws std::bad_weak_ptr when no shared pointer owns this object.
    bool AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour) override;
    BehaviourList GetBehaviours() const override { return m_Behaviours; }
    // The paused flag under "paus", then each behaviour in a child scope keyed by its id.
    void SaveState(SaveStateScope& scope) override;
    // What was not saved (a behaviour made after the save) keeps its current state.
    void RestoreState(SaveStateScope& scope) override;
    std::uint64_t GetId() const override { return m_Id; }
    std::uint64_t GetDataId() const override;
    void SetPaused(bool paused) override { m_Paused = paused; }
    bool IsPaused() const override { return m_Paused; }
    bool IsTickable() const override;
    LevelTask* GetLevel() const override { return m_Level; }
    ObjectData const* GetObjectData() const override { return m_Record.get(); }
    std::shared_ptr<ObjectData const> GetObjectDataPtr() const override { return m_Record; }
    std::shared_ptr<LevelLayer> GetLayer() const override { return m_Layer; }
    Properties const& GetProperties() const override;
    void Start() override;
    void OnStart() override;
    // The behaviours get a zero step while this object or its layer is paused.
    void EarlyUpdate(ZUtil::TimeStep const& ts) override;
    void PreUpdate(ZUtil::TimeStep const& ts) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void LateUpdate(float value) override;
    void OnLateUpdate(float value) override;
    void SetSoundMuted(bool muted) override { m_SoundMuted = muted; }
    // Plays only samples the sound manager holds, at a pitch raised with the level's speed.
    void PlaySound(std::string const& name, float pitch, float gain) override;
    void PlaySoundAt(std::string const& name, b2Vec2 const& position, float pitch, float gain) override;

protected:
    // The frame step, or a step of no sub-steps (real time kept) while this
    // object or its layer is paused.
    ZUtil::TimeStep GetObjectStep(ZUtil::TimeStep const& ts) const;
    bool IsFrozen() const;

private:
    LevelTask* m_Level;
    std::shared_ptr<ObjectData const> m_Record;
    std::uint64_t m_Id;
    std::shared_ptr<LevelLayer> m_Layer;
    bool m_Paused = false;
    bool m_Initialised = false;
    bool m_Started = false;
    bool m_LateUpdated = false;
    bool m_SoundMuted = false;
    BehaviourList m_Behaviours;
};

} // namespace App
