/*
 * Sets up the final boss fight for tests on top of the hero's scene. Templates describes the
 * project's levels and object classes before the base scene is built, and the constructor then
 * adds the music recorder, the animation sets and a camera that can follow. A test calls
 * SetUpFight next, which spawns the hero, the boss, its trigger and the alternation recorder;
 * until then the boss and recorder pointers are null. The remaining helpers move the hero into the
 * fight and inspect the boss, so they need SetUpFight to have run.
 */
#pragma once

#include "game/behaviours/player/HeroScene.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/enemies/IBullet.h"
#include "game/behaviours/switches/AlternationTarget.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/Box.h"
#include "support/LevelFixture.h"
#include "support/ProjectFixture.h"

#include <map>
#include <string>

namespace BossTests {

using FxTests::Around;
using FxTests::BehaviourRecord;
using FxTests::ObjectRecord;
using FxTests::Props;
using HeroTests::HeroClass;

// The project's templates for the boss and everything it makes.
inline constexpr std::uint64_t BossClass = 10;
// Class ids have to stay between BossClass and BlockClass: SaveSets walks that range, so a class
// outside it would get no animation set.
inline constexpr std::uint64_t HeadClass = 20;
inline constexpr std::uint64_t LeftSleeveClass = 21;
inline constexpr std::uint64_t LeftHandClass = 22;
inline constexpr std::uint64_t RightSleeveClass = 23;
inline constexpr std::uint64_t RightHandClass = 24;
inline constexpr std::uint64_t BulletClass = 25;
// Beetles, jumpers, green jumpers, turtles, fish, bats, birds, spiders; then spike blocks.
inline constexpr std::uint64_t FirstEnemyClass = 30;
// The eight enemies take 30 to 37, counted up from FirstEnemyClass, so 38 is the first id free
// after them.
inline constexpr std::uint64_t SpikeBlockClass = 38;
inline constexpr std::uint64_t SpawnEffectClass = 40;
inline constexpr std::uint64_t MarkerClass = 41;
inline constexpr std::uint64_t DeathEffectClass = 42;
// Carried by the recording target in SetUpFight, and the upper end of the range SaveSets walks.
inline constexpr std::uint64_t BlockClass = 43;
inline constexpr std::uint32_t Seed = 20261212;
// The project's arena, the only level of world 2, and that world's level select.
inline constexpr std::uint64_t ArenaLevel = 7001;
inline constexpr std::uint64_t ArenaSelect = 7000;

// An alternation target that records every mask it is sent.
class RecordingTarget : public App::Behaviour<App::IObject>, public App::IAlternationTarget {
public:
    RecordingTarget(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : App::Behaviour<App::IObject>(id, data)
    {
    }
    // Keeps repeats and the order of arrival, so a test can check the sequence as well as the
    // masks.
    void Alternate(unsigned int mask) override { masks.push_back(mask); }
    std::vector<unsigned int> masks;
};

// The hero's scene over a project holding the boss's templates, with a fixed
// random seed, a camera that follows the hero and the recorded music volume.
// The boss fights in two areas, at x 600 and 1000; a recording target
// hears its alternations. The level is a bare one, or the project's arena.
class BossScene : public HeroTests::HeroScene {
protected:
    // Templates is static because it runs as an argument, before the base scene or any member of
    // this class exists.
    explicit BossScene(std::uint64_t levelId = 0) : HeroScene(Templates(), levelId)
    {
        m_Project->SetMusicManager(&music);
        // Must come before SetUpFight, whose target record asks for the behaviour by this name.
        m_Level->Registry().Register<RecordingTarget>("RecordingTarget");
        // The sets have to be in the bundle before the fight spawns anything that uses them.
        SaveSets();
        // The camera is already there and not spawned from a record, so its behaviour is created,
        // attached and started by hand. It has no target until SetUpFight provides the hero.
        auto follow = m_Level->Registry().Create(
            900, TestSupport::MakeBehaviourData(BehaviourRecord{900, "FollowObjectBehaviour", {}}), &Level());
        camera->AddBehaviour(follow);
        follow->Start();
        cameraFollow = std::dynamic_pointer_cast<App::FollowObjectBehaviour>(follow);
    }
    // The fixed seed is static state that outlives the scene; left in place, it would also rule
    // the tests that run afterwards.
    ~BossScene() override { App::LevelTask::ClearFixedRandomSeed(); }

    static Props BossProperties()
    {
        // Each area list has one entry per offset, so they must grow together: the area at 600 has
        // the extra masks 1 and 8, the one at 1000 has 2 and 16. The four masks are different
        // single bits, which lets the recorder's list tell them apart. The lists use semicolons,
        // commas and a space as separators.
        Props properties = {{"headClass", std::to_string(HeadClass)},
                            {"leftSleeveClass", std::to_string(LeftSleeveClass)},
                            {"leftHandClass", std::to_string(LeftHandClass)},
                            {"rightSleeveClass", std::to_string(RightSleeveClass)},
                            {"rightHandClass", std::to_string(RightHandClass)},
                            {"bulletClass", std::to_string(BulletClass)},
                            {"bulletPoolSize", "4"},
                            {"areaOffsets", "600;1000"},
                            {"areaShootOnly", "0,0"},
                            {"areaFishOnly", "0 0"},
                            {"areaStartExtraAlternate", "1,2"},
                            {"areaEndExtraAlternate", "8,16"},
                            {"spawnEffect", std::to_string(SpawnEffectClass)},
                            {"deathEffect", std::to_string(DeathEffectClass)},
                            {"prespawnEffect", std::to_string(MarkerClass)},
                            {"spikeBlockClass", std::to_string(SpikeBlockClass)}};
        char const* const keys[] = {"beetleClass", "jumperClass", "greenJumperClass", "turtleClass",
                                    "fishClass",   "batClass",    "birdClass",        "spiderClass"};
        // Pairs each key with the template of the same index: batClass is entry 5 and becomes 35.
        // The order of the keys must therefore match the order in which Templates numbers the
        // enemies.
        for (std::uint64_t i = 0; i < 8; ++i) {
            properties[keys[i]] = std::to_string(FirstEnemyClass + i);
        }
        return properties;
    }

    // The hero at (100, 116), the paused boss at (700, 200) and the trigger
    // at x 250 that releases it; the recording target.
    void SetUpFight(Props const& changes = {})
    {
        Hero(b2Vec2(100.0f, 116.0f));
        cameraFollow->SetTarget(heroActor);
        Props properties = BossProperties();
        // A change replaces the default of the same key or adds a new one; it cannot remove a key.
        for (auto const& [key, value] : changes) {
            properties[key] = value;
        }
        ObjectRecord boss = FxTests::Record(App::ObjectType::Actor, Around({700, 200}, 64, 64), {},
                                            {BehaviourRecord{1, "BoxPhysicsBehaviour",
                                                             {{"staticPosition", "1"}, {"fixedRotation", "1"}}},
                                             BehaviourRecord{2, "FinalBossBehaviour", properties}});
        boss.classId = BossClass;
        // The boss stands paused until the hero reaches the trigger, so a test can look at the
        // scene before the fight begins.
        boss.startPaused = 1;
        bossActor = Spawn<App::Actor>(boss);
        // Built after the boss because it refers to the boss by id. It is centred at x 250,
        // between the hero's start at 100 and the boss at 700, so walking right runs into it.
        ObjectRecord trigger =
            FxTests::Record(App::ObjectType::Box, Around({250, 150}, 40, 120), {},
                            {BehaviourRecord{1, "BossActivateBehaviour",
                                             {{"ActivateInstance", std::to_string(bossActor->GetId())}}}});
        Spawn<App::Box>(trigger);
        // Far from both areas, so the target takes no part in the fight and only listens.
        ObjectRecord target = FxTests::Record(App::ObjectType::Actor, Around({2000, 600}, 4, 4), {},
                                              {BehaviourRecord{1, "RecordingTarget", {}}});
        target.classId = BlockClass;
        recorder = Behaviour<RecordingTarget>(Spawn<App::IObject>(target));
        // One batch: every object is live before any of them starts, so the boss finds the recorder.
        Level().StartPendingObjects();
        // The local record named boss hides the member, hence the explicit this.
        this->boss = Behaviour<App::FinalBossBehaviour>(bossActor);
    }

    // Returns the first behaviour that is a T, or null if the object has none. T may be a base or
    // interface, since the match is a dynamic cast.
    template <typename T>
    static std::shared_ptr<T> Behaviour(std::shared_ptr<App::IObject> const& object)
    {
        for (auto const& behaviour : object->GetBehaviours()) {
            if (auto match = std::dynamic_pointer_cast<T>(behaviour)) {
                return match;
            }
        }
        return nullptr;
    }

    int ActiveBullets() const
    {
        int active = 0;
        // The boss hands out weak pointers, so a bullet that no longer exists fails to lock and
        // counts as inactive.
        for (auto const& weak : boss->GetBullets()) {
            auto bullet = weak.lock();
            active += bullet && bullet->IsActive() ? 1 : 0;
        }
        return active;
    }

    // Drops the hero onto the middle of the boss's top from a little above.
    void DropHeroOnBoss()
    {
        // 32 is half the boss's height of 64, so the hero's lower edge starts 6 above the boss's
        // top. With the boss at y 200 the hero's centre is at 238 plus HeroHalf.
        b2Vec2 const top = bossActor->GetPosition() + b2Vec2(0.0f, 32.0f + HeroTests::HeroHalf + 6.0f);
        heroActor->SetPosition(top);
        // Cancels any earlier motion, so that the drop begins at rest and goes straight down.
        HeroBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    }

    // Walks right until the boss fights in the area with that index.
    bool WalkToFight(int areaIndex)
    {
        Press("rght");
        bool const arrived = RunUntil(
            [&] {
                // Both must hold: a fight in the other area does not end the walk, nor does
                // reaching this area before the fight state.
                return boss->GetState() == App::FinalBossBehaviour::State::Fight && boss->GetAreaIndex() == areaIndex;
            },
            1200);
        // Released whether or not the hero arrived, so the key is not still held in the steps that
        // follow.
        Release("rght");
        // Records a failure with the positions and state but does not end the test, so callers
        // should check the result before relying on the fight.
        if (!arrived) {
            ADD_FAILURE() << "hero " << heroActor->GetPosition().x << ", " << heroActor->GetPosition().y << " camera "
                          << camera->GetPosition().x << " state " << static_cast<int>(boss->GetState()) << " area "
                          << boss->GetAreaIndex();
        }
        return arrived;
    }

    // Receives what the project does with its music, in place of a real player.
    TestSupport::RecordingMusicManager music;
    std::shared_ptr<App::Actor> bossActor;
    std::shared_ptr<App::FinalBossBehaviour> boss;
    std::shared_ptr<RecordingTarget> recorder;
    // Set by the constructor, unlike the three pointers above it, which SetUpFight fills.
    std::shared_ptr<App::FollowObjectBehaviour> cameraFollow;

private:
    static ObjectRecord Template(std::uint64_t type, std::uint64_t classId, b2AABB const& box,
                                 std::vector<BehaviourRecord> const& behaviours, Props const& properties = {})
    {
        ObjectRecord record = FxTests::Record(type, box, properties, behaviours);
        record.classId = classId;
        return record;
    }

    // Does not emit by itself; a burst of 5 is configured instead. Animation 1 is the id of the
    // first clip that SaveSets writes for the effect classes.
    static ObjectRecord Effect(std::uint64_t classId)
    {
        return Template(App::ObjectType::ParticleEffect, classId, Around({0, 0}, 4, 4),
                        {{1, "ParticleDefSettings", {{"animation", "1"}, {"lifetimeMean", "100"}}}},
                        {{"emitting", "0"}, {"explosionSize", "5"}});
    }

    static AssetWriter::ProjectFile Templates()
    {
        // This is the first code of the scene to run, so the seed is fixed before the level is
        // created.
        App::LevelTask::FixRandomSeed(Seed);
        AssetWriter::ProjectFile file;
        // The arena names its level select by id, so the two entries belong together and share
        // world 2.
        file.levels = {{ArenaSelect, "w2-select.plevel", {{"world", "2"}}},
                       {ArenaLevel,
                        "arena.plevel",
                        {{"toboWorld", "2"}, {"toboLevel", "1"}, {"levelSelect", std::to_string(ArenaSelect)}}}};
        // Templates are boxed well away from the arena, whose areas lie at positive x.
        b2AABB const small = Around({-500, -500}, 16, 16);
        // Default animation 1 is "idle", the first clip SaveSets stores for the head.
        file.templates.push_back(Template(App::ObjectType::Actor, HeadClass, small, {}, {{"defaultAnimation", "1"}}));
        for (std::uint64_t id : {LeftSleeveClass, LeftHandClass, RightSleeveClass, RightHandClass}) {
            file.templates.push_back(Template(App::ObjectType::Actor, id, small, {}));
        }
        // Shared by the bullets and the enemies, whose bodies do not collide with the player.
        Props const ghost = {{"collidePlayer", "0"}};
        file.templates.push_back(Template(App::ObjectType::Actor, BulletClass, Around({-500, -500}, 8, 8),
                                          {{1, "BoxPhysicsBehaviour", ghost},
                                           {2, "FinalBossBulletBehaviour", {{"speed", "400"}}}}));
        for (std::uint64_t i = 0; i < 8; ++i) {
            std::vector<BehaviourRecord> behaviours = {{1, "BoxPhysicsBehaviour", ghost},
                                                       {2, "KillableEnemyBehaviour", {}}};
            // Only these three kinds get a movement behaviour as their third entry; the others
            // have just a body and the killable behaviour.
            if (i == App::FinalBossBehaviour::Bats) {
                behaviours.push_back({3, "OrbitBehaviour", {}});
            } else if (i == App::FinalBossBehaviour::Birds || i == App::FinalBossBehaviour::Spiders) {
                behaviours.push_back({3, "OscillatingBehaviour", {{"minMove", "-1"}, {"maxMove", "1"}}});
            }
            file.templates.push_back(
                Template(App::ObjectType::Actor, FirstEnemyClass + i, Around({-500, -500}, 16, 16), behaviours));
        }
        file.templates.push_back(Template(App::ObjectType::Actor, SpikeBlockClass, Around({-500, -500}, 16, 16),
                                          {{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}, {"collidePlayer", "0"}}}}));
        for (std::uint64_t id : {SpawnEffectClass, MarkerClass, DeathEffectClass}) {
            file.templates.push_back(Effect(id));
        }
        return file;
    }

    // Writes an animation set for every class id in the project's range: real clips for the head
    // and the three effects, empty sets for the rest.
    void SaveSets()
    {
        AssetWriter::TextureRecord texture;
        texture.width = 4;
        texture.height = 4;
        texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {255, 255, 255, 255}));
        // Ten copies of one frame covering the whole texture, since the tests need clips that take
        // time, not pictures that change.
        std::vector<App::AnimationFrame> const second(10, AssetWriter::FullFrame(0, 1));
        AssetWriter::AnimationSetRecord clips;
        clips.textures = {texture};
        // Ids count from 1 in the order of the names, so "idle" is 1 and "hurt" is 5. Putting a
        // name in front of "idle" would change what animation 1 means in Templates.
        std::uint64_t id = 1;
        for (char const* name : {"idle", "trolling1", "trolling2", "trolling3", "hurt"}) {
            clips.clips.push_back(AssetWriter::AnimationClipRecord{id++, name, 10, second, {}});
        }
        AssetWriter::SaveAnimationSet(BundlePath(), HeadClass, clips);
        for (std::uint64_t set : {SpawnEffectClass, MarkerClass, DeathEffectClass}) {
            AssetWriter::SaveAnimationSet(BundlePath(), set, clips);
        }
        for (std::uint64_t set = BossClass; set <= BlockClass; ++set) {
            // Skips the four classes saved above, whose clips an empty set would otherwise
            // replace. Ids in the range that no class uses, such as 11, get an empty set as well.
            if (set != HeadClass && set != SpawnEffectClass && set != MarkerClass && set != DeathEffectClass) {
                AssetWriter::SaveAnimationSet(BundlePath(), set, AssetWriter::AnimationSetRecord{});
            }
        }
    }
};

} // namespace BossTests
