#pragma once

#include "game/level/AnimationSetCache.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include "engine/core/Task.h"
#include "engine/renderer/OpaqueCover.h"
#include "util/Properties.h"
#include "util/SaveState.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ZEngine {
class Engine;
}
namespace ZUtil {
class BinaryReader;
}

namespace App {

class BehaviourData;
class BehaviourRegistry;
class Camera;
class CollisionWorld;
class LevelBackdrop;
class LevelGeometry;
class LevelLayer;
class Object;
class ObjectData;
class Project;

// The running level: a task of the engine that holds the level's layers and
// objects and offers every object and behaviour the level's services:
// creation, identifiers, look-ups, coordinate mappings and random numbers.
class LevelTask : public ZEngine::Task, public std::enable_shared_from_this<LevelTask> {
public:
    using ObjectList = std::vector<std::shared_ptr<IObject>>;
    using LayerList = std::vector<std::shared_ptr<LevelLayer>>;

    static constexpr std::uint64_t FirstGeneratedId = 8;
    // The level's speed while the persisted "turbo-mode" is on.
    static constexpr float TurboSpeed = 1.4f;
    // The fades around a restore of the level's snapshot.
    static constexpr float RestoreFadeSeconds = 0.35f;

    // The level read from the level file at `path` (a full path), its
    // behaviours made through the project's registry. The game mutex and the
    // project are not owned. A file that is missing, not a level, truncated or
    // damaged throws ZUtil::InvalidDataException whose message names the file
    // and what was wrong (ZUtil::UnusableFileException when the file is
    // refused as a whole: missing, unreadable, of another kind); a file the
    // level needs that cannot be read throws that file's own
    // ZUtil::NeededFileUnreadableException. Nothing of the level is kept.
    LevelTask(std::recursive_mutex* gameMutex, Project* project, std::string const& path);
    // As above with a registry of the caller's, which must outlive the level;
    // the project may then be null (tests and tools).
    LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const& behaviours,
              std::string const& path);
    // An empty level without a file: no layers, no geometry, no objects.
    LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const& behaviours);
    ~LevelTask() override;

    // Levels draw their random numbers from an engine seeded anew for each
    // level (from std::random_device), unless a seed is fixed for the whole
    // process (tests, headless runs): then every level starts from it.
    static void FixRandomSeed(std::uint32_t seed);
    static void ClearFixedRandomSeed();
    static std::optional<std::uint32_t> GetFixedRandomSeed();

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
    // The next identifier of the level, counting up from FirstGeneratedId,
    // or from above the largest object id of the level file, so that objects
    // made at run time never share an id with the file's objects.
    std::uint64_t GenerateId() { return m_NextId++; }
    std::mt19937* GetRandomEngine() { return &m_RandomEngine; }
    AnimationSetCache& GetAnimationSetCache() { return m_AnimationSetCache; }
    // The level's physics world, there for the level's whole life.
    CollisionWorld* GetCollisionWorld() const { return m_CollisionWorld.get(); }
    // Empty for a level without a file.
    std::shared_ptr<LevelGeometry> GetGeometry() const { return m_Geometry; }
    LevelBackdrop* GetBackdrop() const { return m_Backdrop.get(); }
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
    // pointer; the id is used up all the same. CreateObject and CloneObject
    // also give an empty pointer, after a log line, when the template's data
    // or files cannot make the object (a missing animation set, say);
    // SpawnObject passes such an error on.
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

    // The next update takes a snapshot of the level's state (checkpoints).
    void RequestSaveState() { m_PendingOperation = PendingSave; }
    // Asks for a restore of the last snapshot in the next update. With
    // fadeOut the screen first fades to black over 0.35 s and the restore is
    // asked for when the fade ends (if the level, held by a shared pointer,
    // is still there); with fadeIn the screen fades back from black. Without
    // the project's fade task there is no fade.
    void RequestRestoreState(bool fadeOut, bool fadeIn);
    // From a RequestRestoreState until the update that restores.
    bool IsRestorePending() const { return m_RestorePending; }
    // While set the update skips the physics step (the pause menu).
    void SetPhysicsPaused(bool paused) { m_PhysicsPaused = paused; }
    bool IsPhysicsPaused() const { return m_PhysicsPaused; }
    // 0 draws every layer; k draws only the k-th layer. The developer key
    // (code 0x6C) steps through them. Each level starts with every layer.
    int GetSoloLayer() const { return m_SoloLayer; }

    // The level's step for a frame's step at the level's speed: twice the
    // steps at half the length, scaled by a speed of 1 or more.
    static ZUtil::TimeStep MakeLevelStep(ZUtil::TimeStep const& frame, float speed);

    // The level's snapshot: the active camera's id, the collision world's
    // bodies under "physics", then each live object's state under its id. A restore leaves an object that has no saved state
    // (it was made after the snapshot) as it is.
    void TakeSnapshot();
    // Throws ZUtil::DeserializationException when the saved camera is gone.
    void RestoreSnapshot();

private:
    LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const* behaviours);
    LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const* behaviours,
              std::string const& path);

    enum PendingOperation { PendingNone = 0, PendingSave = 1, PendingRestore = 2 };
    static constexpr std::uint32_t SoloLayerKey = 0x6C;

    void LoadFile(std::string const& path);
    bool ReadTurboMode() const;
    void Load(ZUtil::BinaryReader& reader);
    // After loading, run-time ids start above every object id of the file.
    void ReserveFileIds(std::uint64_t largestFileId);
    void StepSoloLayer();
    void RunFrame(ZUtil::TimeStep const& levelStep);
    // Sets the scissor box to the level's rectangle on screen and returns it;
    // nothing when there is no engine or the camera cannot place the level.
    std::optional<ZRenderer::PixelBox> SetScissorBox() const;
    bool IsLayerDrawn(int k) const;
    // The boxes of each drawn layer that the layers above it leave to be
    // seen, in m_LayerBoxes, given the screen and the level's box on it.
    void FindUncoveredBoxes(ZRenderer::Renderer& renderer, ZRenderer::PixelBox const& screen,
                            ZRenderer::PixelBox const& levelBox);
    // The layer through the camera; under each of `boxes` in turn when given.
    void RenderLayer(ZRenderer::Renderer& renderer, std::shared_ptr<LevelLayer> const& layer,
                     std::vector<ZRenderer::PixelBox> const* boxes = nullptr) const;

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

    // Released in reverse order: snapshot, objects, camera, animation sets and
    // geometry while the collision world still exists, then the world before
    // the backdrop and the layers.
    std::recursive_mutex* m_GameMutex;
    Project* m_Project;
    // Null when behaviours are made through the project.
    BehaviourRegistry const* m_Behaviours;
    std::uint64_t m_LevelId = 0;
    float m_Speed = 1.0f;
    std::uint64_t m_NextId = FirstGeneratedId;
    std::mt19937 m_RandomEngine;
    b2Vec2 m_Size{0.0f, 0.0f};
    Properties m_Properties;
    LayerList m_Layers;
    std::unique_ptr<LevelBackdrop> m_Backdrop;
    std::unique_ptr<CollisionWorld> m_CollisionWorld;
    std::shared_ptr<LevelGeometry> m_Geometry;
    AnimationSetCache m_AnimationSetCache;
    std::shared_ptr<Camera> m_ActiveCamera;
    ObjectList m_Pending;
    ObjectList m_TickList;
    ObjectList m_Objects;
    bool m_PhysicsPaused = false;
    bool m_RestorePending = false;
    int m_PendingOperation = PendingNone;
    SaveState m_SaveState;
    bool m_OneStep = false;
    int m_SoloLayer = 0;
    // Reused each frame by FindUncoveredBoxes.
    ZRenderer::OpaqueCover m_OpaqueCover;
    ZRenderer::InkArea m_Ink;
    std::vector<std::vector<ZRenderer::PixelBox>> m_LayerBoxes;
};

} // namespace App
