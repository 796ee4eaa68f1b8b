#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ZUtil {
class TimeStep;
}

namespace App {

class IObject;
class Properties;
class SaveStateScope;

// A unit of game logic attached to one level object by class name. The owning
// object drives it through start, the three update phases and the late update,
// and saves and restores it in a scope of its own.
class IBehaviour {
public:
    IBehaviour() = default;
    virtual ~IBehaviour() = default;
    IBehaviour(IBehaviour const&) = delete;
    IBehaviour& operator=(IBehaviour const&) = delete;

    virtual std::uint64_t GetId() const = 0;
    virtual std::string GetClassName() const = 0;
    virtual Properties const& GetProperties() const = 0;
    // Binds the behaviour to its owner; false when the owner is of another kind.
    virtual bool Attach(std::shared_ptr<IObject> const& owner) = 0;
    // Once only: starts the owner first, then runs OnStart.
    virtual void Start() = 0;
    virtual void OnStart() = 0;
    virtual void SaveState(SaveStateScope& scope) = 0;
    virtual void RestoreState(SaveStateScope& scope) = 0;
    virtual void EarlyUpdate() = 0;
    virtual void PreUpdate(ZUtil::TimeStep const& ts) = 0;
    virtual void Update(ZUtil::TimeStep const& ts) = 0;
    virtual void LateUpdate(float value) = 0;
};

} // namespace App
