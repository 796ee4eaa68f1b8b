#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZUtil {
class TimeStep;
}

namespace App {

class IBehaviour;
class LevelLayer;
class LevelTask;
class ObjectData;
class Properties;
class SaveStateScope;

// What the level, behaviours and finders see of every level object. Objects
// are owned through std::shared_ptr; App::Object implements all of it.
class IObject {
public:
    using BehaviourList = std::vector<std::shared_ptr<IBehaviour>>;

    IObject() = default;
    virtual ~IObject() = default;
    IObject(IObject const&) = delete;
    IObject& operator=(IObject const&) = delete;

    // Once only: creates the behaviours and lets the kind build its state.
    virtual void Initialise() = 0;
    virtual void OnInitialise() = 0;
    // Attaches the behaviour to this object; false when it takes another kind of owner.
    virtual bool AddBehaviour(std::shared_ptr<IBehaviour> const& behaviour) = 0;
    virtual BehaviourList GetBehaviours() const = 0;
    virtual void SaveState(SaveStateScope& scope) = 0;
    virtual void RestoreState(SaveStateScope& scope) = 0;
    // World units.
    virtual b2Vec2 GetPosition() const = 0;
    virtual void SetPosition(b2Vec2 const& position) = 0;
    virtual std::uint64_t GetId() const = 0;
    // The record's class (template) id.
    virtual std::uint64_t GetDataId() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    // False for objects whose "noTick" property is set: they get no update phases.
    virtual bool IsTickable() const = 0;
    virtual LevelTask* GetLevel() const = 0;
    virtual ObjectData const* GetObjectData() const = 0;
    virtual std::shared_ptr<ObjectData const> GetObjectDataPtr() const = 0;
    virtual std::shared_ptr<LevelLayer> GetLayer() const = 0;
    virtual Properties const& GetProperties() const = 0;
    // Once only: starts every behaviour in order.
    virtual void Start() = 0;
    virtual void OnStart() = 0;
    virtual void EarlyUpdate(ZUtil::TimeStep const& ts) = 0;
    virtual void PreUpdate(ZUtil::TimeStep const& ts) = 0;
    virtual void Update(ZUtil::TimeStep const& ts) = 0;
    // Once per frame; the next early update re-arms it.
    virtual void LateUpdate(float value) = 0;
    virtual void OnLateUpdate(float value) = 0;
    virtual void SetSoundMuted(bool muted) = 0;
    virtual void PlaySound(std::string const& name, float pitch, float gain) = 0;
    virtual void PlaySoundAt(std::string const& name, b2Vec2 const& position, float pitch, float gain) = 0;
};

} // namespace App
