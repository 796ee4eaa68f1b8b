#pragma once

#include "support/FxLevelTest.h"

#include "assetwriter/AnimationSetWriter.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/BehaviourRegistry.h"
#include "game/objects/Actor.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/HUDController.h"
#include "game/ui/LevelCompleteController.h"
#include "util/FourCC.h"

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

namespace HeroTests {

using FxTests::BehaviourRecord;
using FxTests::ObjectRecord;
using FxTests::Props;

// Animation sets (one per template id) that the scene's actors draw from.
inline constexpr std::uint64_t HeroClass = 1;
inline constexpr std::uint64_t EnemyClass = 2;
inline constexpr std::uint64_t BulletClass = 3;
inline constexpr std::uint64_t ScreenClass = 4;
inline constexpr std::uint64_t CrateClass = 5;
inline constexpr float GroundY = 100.0f;
inline constexpr float HeroHalf = 8.0f;

// A level of 4000 by 2000 units with flat level geometry (a chain at
// y = GroundY), a camera carrying the input helper, and helpers to place the
// hero and the things it meets. Frames run as the level runs them: turbo off,
// two physics steps of 1/120 s per 1/60 s frame.
class HeroScene : public FxTests::FxLevelTest {
protected:
    HeroScene() { SetUpScene(); }
    // A scene whose level makes objects from the project's templates (and is
    // the project's level `levelId`, when one is given).
    explicit HeroScene(AssetWriter::ProjectFile const& project, std::uint64_t levelId = 0)
    {
        UseProject(project, levelId);
        SetUpScene();
    }

    void SetUpScene()
    {
        for (std::uint64_t id : {HeroClass, EnemyClass, BulletClass, ScreenClass, CrateClass}) {
            AssetWriter::SaveAnimationSet(BundlePath(), id, AssetWriter::AnimationSetRecord{});
        }
        m_Level->Registry().Register<App::HUDController>("HUDController");
        m_Level->Registry().Register<App::LevelCompleteController>("LevelCompleteController");
        MakeGround();
        camera = SpawnCamera(b2Vec2(240.0f, 160.0f), {BehaviourRecord{1, "InputHelper", {}}});
    }

    // The hero standing free at the position (its box is 16 by 16).
    App::RuxPlayerBehaviour& Hero(b2Vec2 const& at, Props const& properties = {})
    {
        ObjectRecord record = FxTests::Record(App::ObjectType::Actor, FxTests::Around(at, 2 * HeroHalf, 2 * HeroHalf),
                                              {}, {BehaviourRecord{1, "RuxPlayerBehaviour", properties}});
        record.classId = HeroClass;
        heroActor = Spawn<App::Actor>(record);
        Level().StartPendingObjects();
        hero = std::dynamic_pointer_cast<App::RuxPlayerBehaviour>(heroActor->GetBehaviours().at(0));
        return *hero;
    }

    // An object of the class carrying the behaviours, started at once.
    template <typename T = App::Actor>
    std::shared_ptr<T> Place(std::uint64_t type, std::uint64_t classId, b2AABB const& box,
                             std::vector<BehaviourRecord> const& behaviours, Props const& properties = {})
    {
        ObjectRecord record = FxTests::Record(type, box, properties, behaviours);
        record.classId = classId;
        auto object = Spawn<T>(record);
        Level().StartPendingObjects();
        return object;
    }

    // A HUD object (on a layer of its own) and a results screen.
    std::shared_ptr<App::HUDController> AddHud()
    {
        hudLayer = Level().CreateLayer();
        ObjectRecord record = FxTests::Record(App::ObjectType::Actor, FxTests::Around(b2Vec2(0, 0), 2, 2), {},
                                              {BehaviourRecord{1, "HUDController", {}}});
        record.classId = ScreenClass;
        auto object = Spawn<App::Actor>(record, hudLayer);
        Level().StartPendingObjects();
        return std::dynamic_pointer_cast<App::HUDController>(object->GetBehaviours().at(0));
    }
    std::shared_ptr<App::LevelCompleteController> AddResults()
    {
        auto object = Place(App::ObjectType::Actor, ScreenClass, FxTests::Around(b2Vec2(0, 0), 2, 2),
                            {BehaviourRecord{1, "LevelCompleteController", {}}});
        return std::dynamic_pointer_cast<App::LevelCompleteController>(object->GetBehaviours().at(0));
    }

    // Frames of the level: pending work, the update phases, the physics and
    // the late update; then the engine rolls its inputs.
    void Run(int frames)
    {
        ZUtil::TimeStep const ts(1, FxTests::FrameTime, FxTests::FrameTime);
        for (int i = 0; i < frames; ++i) {
            Level().OnUpdate(ts);
            m_Engine.Update(ts);
        }
    }
    // Runs until the predicate holds, at most the given frames; true when it held.
    template <typename Predicate>
    bool RunUntil(Predicate predicate, int frames = 600)
    {
        for (int i = 0; i < frames; ++i) {
            if (predicate()) {
                return true;
            }
            Run(1);
        }
        return predicate();
    }

    static std::uint32_t KeyCode(char const* name) { return ZUtil::FourCC(name).GetValue(); }
    void Press(char const* key) { m_Engine.GetBufferedKeyboardInput()->OnKeyDown(KeyCode(key)); }
    void Release(char const* key) { m_Engine.GetBufferedKeyboardInput()->OnKeyUp(KeyCode(key)); }

    b2Body* HeroBody() const { return hero->GetBody(); }
    // Pixels per second.
    b2Vec2 HeroVelocity() const { return App::CollisionWorld::PixelsPerMetre * HeroBody()->GetLinearVelocity(); }
    // The height of the hero's lower edge above the ground.
    float HeroHeight() const { return heroActor->GetPosition().y - HeroHalf - GroundY; }

    std::shared_ptr<App::Camera> camera;
    std::shared_ptr<App::LevelLayer> hudLayer;
    std::shared_ptr<App::Actor> heroActor;
    std::shared_ptr<App::RuxPlayerBehaviour> hero;

private:
    // Level geometry as the level builds it: a static chain, category 2, tag 1.
    void MakeGround()
    {
        b2BodyDef def;
        b2Body* ground = Level().GetCollisionWorld()->GetWorld()->CreateBody(&def);
        float const m = App::CollisionWorld::MetresPerPixel;
        // Box2D's chains are solid on the right of their direction: right to left faces up.
        b2Vec2 const points[] = {b2Vec2(5000 * m, GroundY * m), b2Vec2(-1000 * m, GroundY * m)};
        b2ChainShape chain;
        chain.CreateChain(points, 2, b2Vec2(6000 * m, GroundY * m), b2Vec2(-2000 * m, GroundY * m));
        b2FixtureDef fixture;
        fixture.shape = &chain;
        fixture.filter.categoryBits = App::CollisionCategory::Fixed;
        fixture.filter.maskBits = App::CollisionCategory::All;
        fixture.friction = 0.2f;
        ground->CreateFixture(&fixture);
    }
};

} // namespace HeroTests
