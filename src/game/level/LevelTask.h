#pragma once

#include "game/level/AnimationSetCache.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include "engine/core/Task.h"
#include "engine/util/Properties.h"
#include "engine/util/SaveState.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace ZEngine {
class Engine;
}

namespace App {

class BehaviourData;
class BehaviourRegistry;
class Camera;
class CollisionWorld;
class LevelLayer;
class Object;
class ObjectData;
class Project;

// The running level: a task of the engine that holds the level's layers and
// objects and offers every object and behaviour the level's services:
// creation, identifiers, look-ups, coordinate mappings and random numbers.
class LevelTask : public ZEngine::Task {
public:
    using ObjectList = std::vector<std::shared_ptr<IObject>>;
    using LayerList = std::vector<std::shared_ptr<LevelLayer>>;

    static constexpr std::uint64_t FirstGeneratedId = 8;

    // The game mutex and the project are not owned; behaviours are created
    // through the registry, which must outlive the level.
    LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const& behaviours);
    ~LevelTask() override;

    bool IsOpaque() override { return false; }
    void OnStart() override {}
    void OnStop() override {}
    void OnPause() override {}
    void OnResume(ZUtil::TimeStep const& ts) override { (void)ts; }
    bool OnUpdate(ZUtil::TimeStep const& ts) override;
    void OnRender(ZRenderer::Renderer& renderer) override;

    ZEngine::Engine* GetEngine() const;
    Project* GetProject() const { return m_Project; }
    std::uint64_t GetLevelId() const { return m_LevelId; }
    Properties const& GetProperties() const { return m_Properties; }
    b2Vec2 GetSize() const { return m_Size; }
    // The level's width and height in world units, as its file gives them.
    void SetSize(b2Vec2 const& size) { m_Size = size; }
    // 1.0, or 1.4 in turbo mode; objects raise the pitch of their sounds by it.
    float GetSpeed() const { return m_Speed; }
    // The next identifier of the level, counting up from FirstGeneratedId.
    std::uint64_t GenerateId() { return m_NextId++; }
    std::mt19937* GetRandomEngine() { return &m_RandomEngine; }
    AnimationSetCache& GetAnimationSetCache() { return m_AnimationSetCache; }
    // The level's physics world, there for the level's whole life.
    CollisionWorld* GetCollisionWorld() const { return m_CollisionWorld.get(); }
    std::shared_ptr<Camera> GetActiveCamera() const { return m_ActiveCamera; }
    // Every object an update has taken out of the pending list, in that order.
    ObjectList const& GetObjects() const { return m_Objects; }
    // The started objects that take part in the update phases.
    ObjectList const& GetTickList() const { return m_TickList; }

    // Empty when no factory knows the data's class name.
    std::shared_ptr<IBehaviour> CreateBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data);

    // Objects made at run time get a fresh id, are initialised at once and
    // wait in the pending list until the next update starts them. An unknown
    // template or a record of a type that makes no object gives an empty
    // pointer; the id is used up all the same.
    std::shared_ptr<IObject> CreateObject(std::uint64_t templateId, std::shared_ptr<LevelLayer> const& layer);
    std::shared_ptr<IObject> CloneObject(std::shared_ptr<IObject> const& source,
                                         std::shared_ptr<LevelLayer> const& layer);
    std::shared_ptr<IObject> SpawnObject(std::shared_ptr<ObjectData const> const& record,
                                         std::shared_ptr<LevelLayer> const& layer);
    std::shared_ptr<Object> FindOrCreateObject(std::uint64_t dataId, std::shared_ptr<LevelLayer> const& layer);

    // Starts the pending objects batch by batch, until objects made while
    // starting have been started too; each batch joins the live objects before
    // the first of it starts, and the tickable ones join the update list.
    void StartPendingObjects();

    // The first object with that object id, live objects first, then pending
    // ones, cast to T; empty when none or when the first match is no T.
    template <typename T = IObject>
    std::shared_ptr<T> FindObject(std::uint64_t id) const
    {
        return std::dynamic_pointer_cast<T>(FindFirst([id](IObject const& o) { return o.GetId() == id; }));
    }
    // As FindObject, matching the record's template id.
    template <typename T = IObject>
    std::shared_ptr<T> FindObjectByDataId(std::uint64_t dataId) const
    {
        return std::dynamic_pointer_cast<T>(
            FindFirst([dataId](IObject const& o) { return o.GetDataId() == dataId; }));
    }
    // The first behaviour that is a T, over the live objects and their behaviours in order.
    template <typename T>
    std::shared_ptr<T> FindBehaviour() const
    {
        for (auto const& object : m_Objects) {
            for (auto const& behaviour : object->GetBehaviours()) {
                if (auto match = std::dynamic_pointer_cast<T>(behaviour)) {
                    return match;
                }
            }
        }
        return nullptr;
    }
    // Appends every behaviour that is a T, in the order FindBehaviour searches.
    template <typename T>
    void FindBehaviours(std::vector<std::weak_ptr<T>>& found) const
    {
        for (auto const& object : m_Objects) {
            for (auto const& behaviour : object->GetBehaviours()) {
                if (auto match = std::dynamic_pointer_cast<T>(behaviour)) {
                    found.push_back(match);
                }
            }
        }
    }

    // A new empty layer, drawn after every earlier one.
    std::shared_ptr<LevelLayer> CreateLayer();
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    // Empty for an index out of range.
    std::shared_ptr<LevelLayer> GetLayer(int index) const;
    std::shared_ptr<LevelLayer> FindLayer(std::uint64_t id) const;

    // Through the active camera, the layer's parallax included; the point is
    // returned unchanged when the level has no camera.
    b2Vec2 ScreenToWorld(b2Vec2 const& point, std::shared_ptr<LevelLayer> const& layer) const;
    b2Vec2 WorldToScreen(b2Vec2 const& point, std::shared_ptr<LevelLayer> const& layer) const;

    // The level's snapshot: the active camera's id, the collision world's
    // bodies under "physics", then each live object's state under its id. A restore leaves an object that has no saved state
    // (it was made after the snapshot) as it is.
    void TakeSnapshot();
    // Throws ZUtil::DeserializationException when the saved camera is gone.
    void RestoreSnapshot();

private:
    template <typename Match>
    std::shared_ptr<IObject> FindFirst(Match match) const
    {
        for (ObjectList const* list : {&m_Objects, &m_Pending}) {
            for (auto const& object : *list) {
                if (match(*object)) {
                    return object;
                }
            }
        }
        return nullptr;
    }

    // Makes the object kind of the record's type code, or nothing; a camera
    // becomes the active camera when the level has none.
    std::shared_ptr<IObject> MakeObject(std::shared_ptr<ObjectData const> const& record, std::uint64_t id,
                                        std::shared_ptr<LevelLayer> const& layer);
    std::shared_ptr<ObjectData const> FindObjectTemplate(std::uint64_t templateId) const;

    std::recursive_mutex* m_GameMutex;
    Project* m_Project;
    BehaviourRegistry const& m_Behaviours;
    std::uint64_t m_LevelId = 0;
    float m_Speed = 1.0f;
    std::uint64_t m_NextId = FirstGeneratedId;
    std::mt19937 m_RandomEngine;
    AnimationSetCache m_AnimationSetCache;
    // Declared before the layers and objects, so that they and their bodies go first.
    std::unique_ptr<CollisionWorld> m_CollisionWorld;
    b2Vec2 m_Size{0.0f, 0.0f};
    Properties m_Properties;
    LayerList m_Layers;
    std::shared_ptr<Camera> m_ActiveCamera;
    ObjectList m_Pending;
    ObjectList m_TickList;
    ObjectList m_Objects;
    SaveState m_SaveState;
};

} // namespace App
