#include "game/level/LevelTask.h"

#include "game/level/AnimationSetCache.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelGeometry.h"
#include "game/level/LevelLayer.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "game/physics/CollisionWorld.h"
#include "game/objects/Object.h"
#include "game/objects/ObjectData.h"

#include "engine/core/Engine.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <atomic>
#include <exception>
#include <ios>
#include <string>
#include <unordered_set>

namespace App {

namespace {
char const* const ActiveCameraKey = "activeCameraId";
char const* const PhysicsKey = "physics";

std::atomic<bool> g_SeedFixed{false};
std::atomic<std::uint32_t> g_FixedSeed{0};

// Two levels made within the same second must not draw the same numbers.
std::uint32_t NewLevelSeed()
{
    if (g_SeedFixed.load()) {
        return g_FixedSeed.load();
    }
    std::random_device device;
    return device();
}

// Objects made while the level runs (dust, bullets, effects) come from
// templates the game did not write. One that its data cannot make is left out
// with a line, as a missing template is, rather than stopping the frame that
// asked for it. An animation set that cannot be read is another matter: the
// game's files are broken, and a screen without, say, its focus frame cannot
// be used, so the game ends on it, as on a level whose own objects need it
// (LoadFile refuses such a level). Without a project there is no game to
// end, and the object is left out.
template <typename Make>
std::shared_ptr<IObject> MadeOrLeftOut(Project* project, std::uint64_t templateId, Make make)
{
    std::string problem;
    try {
        return make();
    } catch (AnimationSetUnreadableException const& e) {
        if (project != nullptr) {
            project->EndOnUnreadableFile(e);
            return nullptr;
        }
        problem = ZUtil::ReasonOf(e);
    } catch (ZUtil::DataException const& e) {
        problem = ZUtil::ReasonOf(e);
    } catch (ZUtil::NotSupportedException const& e) {
        problem = ZUtil::ReasonOf(e);
    } catch (std::ios_base::failure const& e) {
        problem = ZUtil::ReasonOf(e);
    }
    ZUtil::Log("Object template " + std::to_string(templateId) + " cannot be made: " + problem + "; left out.");
    return nullptr;
}
} // namespace

void LevelTask::FixRandomSeed(std::uint32_t seed)
{
    g_FixedSeed.store(seed);
    g_SeedFixed.store(true);
}

void LevelTask::ClearFixedRandomSeed() { g_SeedFixed.store(false); }

std::optional<std::uint32_t> LevelTask::GetFixedRandomSeed()
{
    if (!g_SeedFixed.load()) {
        return std::nullopt;
    }
    return g_FixedSeed.load();
}

LevelTask::LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const* behaviours)
    : m_GameMutex(gameMutex),
      m_Project(project),
      m_Behaviours(behaviours),
      m_RandomEngine(NewLevelSeed()),
      m_CollisionWorld(std::make_unique<CollisionWorld>(this))
{
}

LevelTask::LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const& behaviours)
    : LevelTask(gameMutex, project, &behaviours)
{
}

LevelTask::LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const* behaviours,
                     std::string const& path)
    : LevelTask(gameMutex, project, behaviours)
{
    LoadFile(path);
    // The first update snapshots the fresh level: the point restarts return to.
    m_PendingOperation = PendingSave;
    // Read after loading, so behaviours see 1.0 while they are initialised.
    if (ReadTurboMode()) {
        m_Speed = TurboSpeed;
    }
}

LevelTask::LevelTask(std::recursive_mutex* gameMutex, Project* project, std::string const& path)
    : LevelTask(gameMutex, project, nullptr, path)
{
}

LevelTask::LevelTask(std::recursive_mutex* gameMutex, Project* project, BehaviourRegistry const& behaviours,
                     std::string const& path)
    : LevelTask(gameMutex, project, &behaviours, path)
{
}

LevelTask::~LevelTask() = default;

ZEngine::Engine* LevelTask::GetEngine() const { return ZEngine::Engine::GetInstance(); }

std::shared_ptr<IObject> LevelTask::CreateObject(std::uint64_t templateId, std::shared_ptr<LevelLayer> const& layer)
{
    std::shared_ptr<ObjectData const> record = FindObjectTemplate(templateId);
    if (!record) {
        return nullptr;
    }
    return MadeOrLeftOut(m_Project, templateId, [&] { return SpawnObject(record, layer); });
}

std::shared_ptr<IObject> LevelTask::CloneObject(std::shared_ptr<IObject> const& source,
                                                std::shared_ptr<LevelLayer> const& layer)
{
    return MadeOrLeftOut(m_Project, source->GetDataId(), [&] { return SpawnObject(source->GetObjectDataPtr(), layer); });
}

std::shared_ptr<IObject> LevelTask::SpawnObject(std::shared_ptr<ObjectData const> const& record,
                                                std::shared_ptr<LevelLayer> const& layer)
{
    std::uint64_t const id = GenerateId();
    std::shared_ptr<IObject> object = MakeObject(record, id, layer);
    if (!object) {
        return nullptr;
    }
    try {
        object->Initialise();
    } catch (...) {
        // A camera that failed to initialise is in no list and must not be
        // left behind as the active camera either.
        if (m_ActiveCamera == object) {
            m_ActiveCamera.reset();
        }
        throw;
    }
    m_Pending.push_back(object);
    return object;
}

std::shared_ptr<Object> LevelTask::FindOrCreateObject(std::uint64_t dataId, std::shared_ptr<LevelLayer> const& layer)
{
    if (std::shared_ptr<Object> found = FindObjectByDataId<Object>(dataId)) {
        return found;
    }
    return std::dynamic_pointer_cast<Object>(CreateObject(dataId, layer));
}

void LevelTask::StartPendingObjects()
{
    while (!m_Pending.empty()) {
        ObjectList batch;
        batch.swap(m_Pending);
        m_Objects.insert(m_Objects.end(), batch.begin(), batch.end());
        for (auto const& object : batch) {
            object->Start();
            if (object->IsTickable()) {
                m_TickList.push_back(object);
            }
        }
    }
}

std::shared_ptr<LevelLayer> LevelTask::CreateLayer()
{
    auto layer = std::make_shared<LevelLayer>(this);
    m_Layers.push_back(layer);
    return layer;
}

std::shared_ptr<LevelLayer> LevelTask::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount()) {
        return nullptr;
    }
    return m_Layers[static_cast<std::size_t>(index)];
}

std::shared_ptr<LevelLayer> LevelTask::FindLayer(std::uint64_t id) const
{
    for (auto const& layer : m_Layers) {
        if (layer->GetId() == id) {
            return layer;
        }
    }
    return nullptr;
}

b2Vec2 LevelTask::ScreenToWorld(b2Vec2 const& point, std::shared_ptr<LevelLayer> const& layer) const
{
    return m_ActiveCamera ? m_ActiveCamera->ScreenToWorld(point, layer) : point;
}

b2Vec2 LevelTask::WorldToScreen(b2Vec2 const& point, std::shared_ptr<LevelLayer> const& layer) const
{
    return m_ActiveCamera ? m_ActiveCamera->WorldToScreen(point, layer) : point;
}

void LevelTask::TakeSnapshot()
{
    SaveStateScope root(&m_SaveState, SaveState::RootScope);
    root.Set<std::uint64_t>(ActiveCameraKey, m_ActiveCamera ? m_ActiveCamera->GetId() : 0);
    SaveStateScope physics = root.GetChild(std::string(PhysicsKey));
    m_CollisionWorld->SaveState(physics);
    // Level data may give two records one id: the first object with an id
    // owns its state, so another kind never writes over it.
    std::unordered_set<std::uint64_t> saved;
    for (auto const& object : m_Objects) {
        if (saved.insert(object->GetId()).second) {
            SaveStateScope scope = root.GetChild(object->GetId());
            object->SaveState(scope);
        }
    }
}

void LevelTask::RestoreSnapshot()
{
    SaveStateScope root(&m_SaveState, SaveState::RootScope);
    std::uint64_t const cameraId = root.Get<std::uint64_t>(ActiveCameraKey);
    if (cameraId == 0) {
        m_ActiveCamera.reset();
    } else if (std::shared_ptr<Camera> saved = FindObject<Camera>(cameraId)) {
        m_ActiveCamera = saved;
    } else {
        // Another record took the camera's id, or the camera is gone: the
        // level goes on through the camera it has, as other states that
        // cannot be restored stay as they are.
        if (!m_ActiveCamera) {
            m_ActiveCamera = std::dynamic_pointer_cast<Camera>(
                FindFirst([](IObject const& o) { return dynamic_cast<Camera const*>(&o) != nullptr; }));
        }
        ZUtil::Log("The saved active camera " + std::to_string(cameraId) + " could not be found; " +
                   (m_ActiveCamera ? "camera " + std::to_string(m_ActiveCamera->GetId()) + " stays active."
                                   : std::string("the level has no camera.")));
    }
    SaveStateScope physics = root.GetChild(std::string(PhysicsKey));
    m_CollisionWorld->RestoreState(physics);
    std::unordered_set<std::uint64_t> restored;
    for (auto const& object : m_Objects) {
        std::uint64_t const id = object->GetId();
        if (!root.Has(id) || !restored.insert(id).second) {
            continue;
        }
        SaveStateScope scope = root.GetChild(id);
        try {
            object->RestoreState(scope);
        } catch (std::exception const& error) {
            // A state that does not fit its object (level data changed under
            // it): that object stays as it is, the rest of the level restores.
            ZUtil::Log("Object " + std::to_string(id) + ": its saved state could not be restored (" +
                       ZUtil::MessageOf(error) + "); it stays as it is.");
        }
    }
}

} // namespace App
