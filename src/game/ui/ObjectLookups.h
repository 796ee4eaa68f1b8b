#pragma once

#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/IBehaviour.h"
#include "util/Properties.h"

#include <memory>
#include <string>

namespace App {

// The object whose id the behaviour's property `key` names, when it is a T.
// In level data id 0 means none: 0, no key, no such object or another kind
// all give an empty pointer.
template <typename T = IObject>
std::shared_ptr<T> FindObjectFromProperty(LevelTask const& level, IBehaviour const& behaviour, std::string const& key)
{
    std::uint64_t const id = behaviour.GetProperties().GetUInt64(key, 0);
    return id != 0 ? level.FindObject<T>(id) : nullptr;
}

// As FindObjectFromProperty, for a property that names a data (template) id.
template <typename T = IObject>
std::shared_ptr<T> FindObjectByDataIdFromProperty(LevelTask const& level, IBehaviour const& behaviour,
                                                  std::string const& key)
{
    std::uint64_t const id = behaviour.GetProperties().GetUInt64(key, 0);
    return id != 0 ? level.FindObjectByDataId<T>(id) : nullptr;
}

// Points target at the object whose id the behaviour's property `key` names,
// when that object is a T. An id of 0 (or no key) leaves target as it was; an
// id that names no object, or an object of another kind, empties it.
template <typename T>
void ResolveObjectProperty(std::weak_ptr<T>& target, LevelTask* level, IBehaviour* behaviour, std::string const& key)
{
    if (behaviour->GetProperties().GetUInt64(key, 0) == 0) {
        return;
    }
    target = std::dynamic_pointer_cast<T>(FindObjectFromProperty(*level, *behaviour, key));
}

// Points target at the level layer whose id the behaviour's property `key`
// names. An id of 0 (or no key) leaves target as it was; an id that names no
// layer of the level empties it.
inline void FindLayerFromProperty(std::weak_ptr<LevelLayer>& target, LevelTask* level, IBehaviour* behaviour,
                                 std::string const& key)
{
    std::uint64_t const id = behaviour->GetProperties().GetUInt64(key, 0);
    if (id == 0) {
        return;
    }
    target = level->FindLayer(id);
}

// The live object that carries the behaviour; empty when none does.
inline std::shared_ptr<IObject> FindBehaviourOwner(LevelTask const& level, IBehaviour const* behaviour)
{
    if (behaviour == nullptr) {
        return nullptr;
    }
    for (auto const& object : level.GetObjects()) {
        for (auto const& candidate : object->GetBehaviours()) {
            if (candidate.get() == behaviour) {
                return object;
            }
        }
    }
    return nullptr;
}

// Shows or hides the layer of the object that carries the behaviour, if any.
inline void SetOwnerLayerVisible(LevelTask const& level, IBehaviour const* behaviour, bool visible)
{
    if (std::shared_ptr<IObject> owner = FindBehaviourOwner(level, behaviour)) {
        if (std::shared_ptr<LevelLayer> layer = owner->GetLayer()) {
            layer->SetVisible(visible);
        }
    }
}

} // namespace App
