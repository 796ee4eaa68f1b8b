#pragma once

#include "game/level/LevelTask.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Actor.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "engine/core/Engine.h"

#include "assetwriter/AnimationSetWriter.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/LevelFixture.h"
#include "support/TempDir.h"

#include <map>
#include <memory>
#include <string>

namespace PhysicsTest {

using PropertyMap = std::map<std::string, std::string>;

// A level whose actors and actlet matrices carry the physics behaviours, with
// an engine over a bundle holding one empty animation set for them.
class PhysicsScene : public TestSupport::GLTest {
protected:
    static constexpr std::uint64_t EmptySet = 1;

    PhysicsScene()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&m_Engine);
        m_Engine.Init(false, "", m_Bundle.Path().string(), "", 64.0f, 64.0f);
        AssetWriter::SaveAnimationSet(m_Bundle.Path().string(), EmptySet, AssetWriter::AnimationSetRecord());
        m_Level = std::make_unique<TestSupport::LevelFixture>();
        m_Level->Registry().Register<App::BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
        m_Level->Registry().Register<App::CirclePhysicsBehaviour>("CirclePhysicsBehaviour");
        m_Level->Registry().Register<App::BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    }

    ~PhysicsScene() override
    {
        m_Level.reset();
        m_Engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    // An object of the kind centred at the position with the half size,
    // carrying one behaviour of the class with the properties; the level starts it.
    template <typename Kind>
    std::shared_ptr<Kind> Start(std::uint64_t type, std::string const& behaviour, b2Vec2 centre, b2Vec2 halfSize,
                                PropertyMap properties = {}, PropertyMap objectProperties = {},
                                bool startPaused = false)
    {
        AssetWriter::ObjectRecord record;
        record.type = type;
        record.classId = EmptySet;
        record.startPaused = startPaused ? 1 : 0;
        record.bounds[0] = centre.x - halfSize.x;
        record.bounds[1] = centre.y - halfSize.y;
        record.bounds[2] = centre.x + halfSize.x;
        record.bounds[3] = centre.y + halfSize.y;
        record.properties = std::move(objectProperties);
        record.behaviours = {{0, behaviour, std::move(properties)}};
        auto object = m_Level->Spawn<Kind>(record);
        Level().StartPendingObjects();
        return object;
    }

    std::shared_ptr<App::Actor> StartActor(std::string const& behaviour, b2Vec2 centre, b2Vec2 halfSize,
                                           PropertyMap properties = {})
    {
        return Start<App::Actor>(App::ObjectType::Actor, behaviour, centre, halfSize, std::move(properties));
    }

    // The first behaviour of the object, as the physics behaviour it is.
    template <typename T = App::BasePhysicsBehaviour, typename Kind>
    static std::shared_ptr<T> PhysicsOf(std::shared_ptr<Kind> const& object)
    {
        return std::dynamic_pointer_cast<T>(object->GetBehaviours().at(0));
    }

    App::LevelTask& Level() { return m_Level->Level(); }
    App::BehaviourRegistry& Registry() { return m_Level->Registry(); }
    App::CollisionWorld& World() { return *Level().GetCollisionWorld(); }

    // The level's physics step and late update, as its frame runs them.
    void RunFrame()
    {
        World().Step(ZUtil::TimeStep(1, 1.0f / 60.0f, 1.0f / 60.0f));
        for (auto const& object : Level().GetTickList()) {
            object->LateUpdate(0.0f);
        }
        for (auto const& object : Level().GetTickList()) {
            object->EarlyUpdate(ZUtil::TimeStep());
        }
    }

private:
    TestSupport::TempDir m_Bundle;
    ZEngine::Engine m_Engine;
    std::unique_ptr<TestSupport::LevelFixture> m_Level;
};

} // namespace PhysicsTest
