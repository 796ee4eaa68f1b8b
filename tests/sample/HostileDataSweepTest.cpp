// Hostile level data, behaviour by behaviour, in the game as it runs: every
// registered class is placed next to the hero of a real sample level, on
// every kind of object it can belong to (alone, and beside a physics
// behaviour), with every property key the game reads given extreme values.
// The level then runs with a snapshot and a restore. Nothing may throw out of
// a frame, no body may hold a value that is not a number, the number of
// objects stays bounded, and no frame does far more work than a frame should:
// a freeze fails the sweep as a crash does.

#include "SampleGameFixture.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/GameSetup.h"
#include "game/level/LevelLayer.h"
#include "game/objects/ObjectData.h"
#include "game/physics/CollisionWorld.h"

#include "util/TimeStep.h"

#include "assetwriter/ObjectRecordWriter.h"
#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

// The sanitizer build runs every third value of the table.
#if defined(__SANITIZE_ADDRESS__)
#define RUX_SWEEP_SAMPLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUX_SWEEP_SAMPLED 1
#endif
#endif

namespace {

using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;

constexpr float FrameTime = 1.0f / 60.0f;
constexpr std::uint64_t SweepLevelId = 1101;
// A plain template: no body and no behaviours, cheap to make a thousand times.
constexpr std::uint64_t PlainTemplateId = 100013;
// A crate: a template with a body, so that copies of it made on one spot
// would load the physics (a pool or a spawn that forgot its cap).
constexpr std::uint64_t BodyTemplateId = 100020;
constexpr std::uint64_t NoObjectId = 987654321;
constexpr int Frames = 200;
// The pass that holds the gates sound runs on until the boss, his fight begun
// again after the restore, has his hands shoot.
constexpr int GatedFrames = 300;
constexpr int SaveFrame = 50;
constexpr int RestoreFrame = 140;
constexpr int RenderEvery = 25;
// The game's work is the processor time of the thread that runs its frames:
// other programs on a busy machine do not count, as they would on the wall
// clock. A frame's budget is 1/60 s; the heaviest frame of the table works
// about 0.2 s and the heaviest run about 25 s in an optimised build, and a
// sanitizer build needs up to four times that. Only a freeze (a physics step
// over a pile of a thousand bodies, say, or a run that never ends) crosses these.
constexpr std::chrono::seconds FrameLimit{5};
constexpr std::chrono::seconds RunLimit{120};

// Every property key the game's behaviours read, taken from the code: the
// literal keys of the property getters and the keys handed to shared helpers.
char const* const PropertyKeys[] = {
    "3gSpeed", "ActivateInstance", "ActivateInstanceTimeout", "Alternate", "AlternateMask", "Alternation",
    "AlternationMask", "ClassToFollow", "EndClass", "LastLinkSpacing", "LinkClass", "LinkSpacing", "MaxAngle",
    "NumLinks", "ObjectToFollow", "Period", "Time", "TimeOffset", "actletAngle", "actletHeight", "actletWidth",
    "additive", "adjustBottom", "adjustLeft", "adjustRight", "adjustTop", "alpha", "alternateOnDeath", "alternation",
    "alternationMask", "alwaysTrampoline", "anchorBottom", "anchorLeft", "anchorRight", "anchorTop", "anchorX",
    "anchorY", "angularDrag", "angularVelocityMax", "angularVelocityMin", "animateWhilePaused", "animation",
    "animationScale", "animationStartMax", "animationStartMin", "approachHeight", "approachOffsetX",
    "areaEndExtraAlternate", "areaFishOnly", "areaOffsets", "areaShootOnly", "areaStartExtraAlternate", "autoCorrect",
    "autoDeactivate", "backButton", "background", "batClass", "beetleClass", "birdClass", "bounded", "bulletClass",
    "bulletPoolSize", "cancelButton", "caption", "captionHide", "captionShow", "class", "classToTrack",
    "clearShotsAtFight", "coinText", "collideOscillating", "collideOther", "collidePlayer", "colour", "congratulations",
    "continueText", "controller", "corner", "deadZoneX", "deadZoneY", "deathAlternate", "deathEffect",
    "defaultAnimation", "density", "depthMax", "depthMin", "diamondClass", "diamondCount", "diamondMax", "dieTime",
    "distanceX", "distanceY", "dlc", "dpad", "dustActor", "dustOffset", "effect", "emitting", "endText",
    "explosionActor", "explosionMinSpawn",
    "explosionSize", "extraInfoLayer", "extraShots", "faceTarget", "facebookButton", "fadeInObject", "fadeinEnd",
    "fadeoutStart", "fallback", "fightBaseY", "fightHeight", "fightOffsetX", "fightStartOffsetX", "firstTimeLevel",
    "fishClass", "fixedRotation", "flyAcceleration", "focusDown", "focusHeight", "focusInitial", "focusLeft",
    "focusRight", "focusUp", "focusWidth", "followClass", "followOffsetX", "followOffsetY", "followX", "followY",
    "fontFace", "fontSize", "friction", "frogLeft", "frogRight", "gravity", "gravityX", "gravityY", "greenJumperClass",
    "headClass", "helpLayer", "hideBetweenAreas", "hideOnDesktop", "holdFireUntilFight", "hp", "hpOnBottomHit",
    "hpOnOtherHit", "index", "initial", "initialFocus", "initialTime", "inputHelper", "isGravitated", "jumpBoost",
    "jumpCount", "jumpDelay", "jumpHeight", "jumpMod", "jumpPar", "jumpParCaption", "jumpPower", "jumpText",
    "jumpXVelocity", "jumperClass", "key", "killEnemies", "koveth", "kovethText", "leftArrow", "leftHandClass",
    "leftSleeveClass", "level", "levelSelect", "lifetimeMean", "lifetimeStddev", "linearDrag", "maxAdjustSpeed",
    "maxFlySpeed", "maxMove", "maxParticles", "maxSpawnWavesInARow", "maxVelocity", "minAdjustSpeed", "minMove",
    "minimizeButton", "moveAcceleration", "moveX", "moveY", "movieName", "multiline", "music", "name", "neForceX",
    "neForceY", "nextLevel", "nextLevelToShow", "noTick", "nwForceX", "nwForceY", "objectDensityOverride", "offsetMaxX",
    "offsetMaxY", "offsetMinX", "offsetMinY", "offsetX", "offsetY", "particlesPerSecond", "period", "physicsPower",
    "player", "prespawnEffect", "promptMessage", "promptTitle", "radius", "randomizeAnimation", "reactivateDistX",
    "reactivateDistY", "ready", "restitution", "reverseAtEdge", "rightArrow", "rightHandClass", "rightSleeveClass",
    "riseCueTime", "rotationPower", "rotationSpeed", "rotationalFriction", "salamander", "salamanderCheck",
    "salamanderClass", "sarvel", "sarvelText", "scale", "scaleAll", "seForceX", "seForceY", "sensor", "shoeClass",
    "shootingHeight", "shootingOffsetX", "sizeX", "sizeY", "sound", "spawnActor", "spawnEffect", "spawnPriority",
    "speed", "speedBonus", "spiderClass", "spikeBlockClass", "splashClass", "stage", "stageClear", "stageName",
    "starClass", "startAngle", "startAngleMax", "startAngleMin", "startLevel", "startTime", "staticPosition",
    "stopAcceleration", "swForceX", "swForceY", "switchBacking", "switchIcon", "switchTime", "targetClass",
    "targetValidAngles", "targetX", "targetY", "targetingMode", "text", "thetaMax", "thetaMin", "time", "timeMax",
    "timeMin", "timeOffset", "tintObject", "titleApos", "titleHatBack", "titleHatFront", "titleLetter1", "titleLetter2",
    "titleLetter3", "titleLetter4", "titleS", "titleScroll", "titleVarn", "tobo", "toboAngularDrag", "toboDensity",
    "toboLinearDrag", "toboObjectDensityOverride", "turnSpeed", "turtleClass", "twitterButton", "url", "useCameraX",
    "useCameraY", "useVelocityCapX", "useVelocityCapY", "velocityCapX", "velocityCapY", "velocityMean",
    "velocityStddev", "version", "vulnerableMomentum", "vulnerableSize", "walkLeft", "walkSpeed", "willRotate",
    "winMusic", "world", "wrapX", "wrapY", "xJumpFactor",
};

// Keys whose value decides whether a behaviour runs at all: given anything
// else than a sound value the behaviour stays inert, and the keys it reads
// after them would never meet the table. One pass holds these sound.
std::map<std::string, std::string> const GateValues = {
    // The boss's fight areas, one that his hands shoot in: without them he
    // never leaves the level's way, and his fight heights go unread.
    {"areaEndExtraAlternate", "0"}, {"areaFishOnly", "0"}, {"areaOffsets", "0"}, {"areaShootOnly", "1"},
    {"areaStartExtraAlternate", "0"},
};

// A value of the table: fixed text, or an id that depends on the run.
enum class IdKind { None, Self, Hero, Template, BodyTemplate, Nothing };
struct Extreme {
    char const* name;
    char const* text;
    IdKind id;
};

Extreme const Extremes[] = {
    {"empty", "", IdKind::None},
    {"junk", "x!{]\x7f\xc3", IdKind::None},
    {"NaN", "nan", IdKind::None},
    {"+inf", "inf", IdKind::None},
    {"-inf", "-inf", IdKind::None},
    {"-0", "-0", IdKind::None},
    {"0", "0", IdKind::None},
    {"-1", "-1", IdKind::None},
    {"1e30", "1e30", IdKind::None},
    {"INT_MIN", "-2147483648", IdKind::None},
    {"INT_MAX", "2147483647", IdKind::None},
    {"UINT64_MAX", "18446744073709551615", IdKind::None},
    {"own id", nullptr, IdKind::Self},
    {"hero id", nullptr, IdKind::Hero},
    {"template id", nullptr, IdKind::Template},
    {"id of nothing", nullptr, IdKind::Nothing},
    // Last, so that the mixed table can leave it out: given to one key per
    // run it makes up to a thousand bodies somewhere in every run, which
    // slows the whole table without finding more.
    {"body template id", nullptr, IdKind::BodyTemplate},
};
constexpr std::size_t ExtremeCount = std::size(Extremes);
constexpr std::size_t MixedExtremeCount = ExtremeCount - 1;
#ifdef RUX_SWEEP_SAMPLED
constexpr std::size_t SampleStep = 3;
#else
constexpr std::size_t SampleStep = 1;
#endif

// The kinds of object a behaviour may belong to, each with the physics
// behaviour it can stand beside; a behaviour is placed only on kinds it attaches to.
struct Kind {
    std::uint64_t type;
    char const* physics;
};
Kind const Kinds[] = {
    {App::ObjectType::Actor, nullptr},
    {App::ObjectType::Actor, "BoxPhysicsBehaviour"},
    {App::ObjectType::ActletMatrix, nullptr},
    {App::ObjectType::ActletMatrix, "BoxGroupPhysicsBehaviour"},
    {App::ObjectType::Box, nullptr},
    {App::ObjectType::ParticleEffect, nullptr},
    {App::ObjectType::Camera, nullptr},
    {App::ObjectType::TextObject, nullptr},
};

struct Placement {
    std::string className;
    Kind kind;
};

bool IsFinite(b2Vec2 const& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The processor time the calling thread has used so far.
std::chrono::nanoseconds ThreadProcessorTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The game as the shell runs it, on the built sample game.
class HostileDataSweepTest : public TestSupport::GLTest {
protected:
    HostileDataSweepTest()
    {
        ZEngine::InstallGame(App::MakeGame());
        ZEngine::Engine::SetInstance(&engine);
        App::LevelTask::FixRandomSeed(1);
        engine.Init(false, "", SampleTests::BundleDir(), documents.Path().string(), 960.0f, 640.0f);
    }
    ~HostileDataSweepTest() override
    {
        App::Shutdown();
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
        App::LevelTask::ClearFixedRandomSeed();
    }

    App::Project& Project() { return *App::GetProject(); }

    void Frame()
    {
        engine.Update(ZUtil::TimeStep(1, FrameTime, FrameTime));
    }

    // The sweep level, fresh, as the game's current level.
    std::shared_ptr<App::LevelTask> OpenSweepLevel()
    {
        Project().LoadLevel(SweepLevelId, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
        for (int i = 0; i < 30; ++i) {
            Frame();
            std::shared_ptr<App::LevelTask> const level = Project().GetCurrentLevel();
            if (level && level->GetLevelId() == SweepLevelId && FindHero(*level)) {
                return level;
            }
        }
        return nullptr;
    }

    ObjectRecord MakeRecord(Placement const& placement, std::map<std::string, std::string> properties) const
    {
        ObjectRecord record;
        record.type = placement.kind.type;
        record.classId = heroClassId;
        record.bounds[2] = 32.0f;
        record.bounds[3] = 32.0f;
        if (record.type == App::ObjectType::ActletMatrix) {
            record.properties = {{"actletWidth", "16"}, {"actletHeight", "16"}};
        } else if (record.type == App::ObjectType::ParticleEffect) {
            record.properties = {{"maxParticles", "8"}};
        } else if (record.type == App::ObjectType::TextObject) {
            record.properties = {{"text", "sweep"}, {"fontSize", "10"}};
        }
        if (placement.kind.physics != nullptr) {
            record.behaviours.push_back(BehaviourRecord{1, placement.kind.physics, {}});
        }
        record.behaviours.push_back(BehaviourRecord{2, placement.className, std::move(properties)});
        return record;
    }

    // Every registered class on every kind of object it attaches to, tried
    // with no properties in an empty level of its own.
    std::vector<Placement> Placements()
    {
        std::vector<Placement> placements;
        App::BehaviourRegistry const& registry = Project().GetBehaviourRegistry();
        App::LevelTask scratch(nullptr, &Project(), registry);
        std::shared_ptr<App::LevelLayer> const layer = scratch.CreateLayer();
        for (std::string const& name : registry.GetNames()) {
            for (Kind const& kind : Kinds) {
                Placement placement{name, kind};
                std::shared_ptr<App::IObject> object;
                try {
                    object = scratch.SpawnObject(TestSupport::MakeObjectData(MakeRecord(placement, {})), layer);
                } catch (std::exception const&) {
                    continue;
                }
                std::size_t const wanted = kind.physics != nullptr ? 2 : 1;
                if (object && object->GetBehaviours().size() == wanted) {
                    placements.push_back(placement);
                }
            }
        }
        return placements;
    }

    std::string ValueText(Extreme const& extreme, std::uint64_t self) const
    {
        switch (extreme.id) {
        case IdKind::Self:
            return std::to_string(self);
        case IdKind::Hero:
            return std::to_string(heroId);
        case IdKind::Template:
            return std::to_string(PlainTemplateId);
        case IdKind::BodyTemplate:
            return std::to_string(BodyTemplateId);
        case IdKind::Nothing:
            return std::to_string(NoObjectId);
        case IdKind::None:
            break;
        }
        return extreme.text;
    }

    // How many values of the table a sweep with this stride takes.
    static std::size_t TableSize(std::size_t stride) { return stride == 0 ? ExtremeCount : MixedExtremeCount; }

    // Every placement next to the hero, key k given the value
    // Extremes[(k * stride + first) % TableSize(stride)]; stride 0 gives every key one value.
    void Place(App::LevelTask& level, App::IObject const& hero, std::vector<Placement> const& placements,
               std::size_t first, std::size_t stride)
    {
        for (std::size_t p = 0; p < placements.size(); ++p) {
            // The next spawn takes the id after the one drawn here.
            std::uint64_t const self = level.GenerateId() + 1;
            std::map<std::string, std::string> properties;
            for (std::size_t k = 0; k < std::size(PropertyKeys); ++k) {
                properties[PropertyKeys[k]] = ValueText(Extremes[(k * stride + first) % TableSize(stride)], self);
            }
            if (holdGates) {
                for (auto const& [key, value] : GateValues) {
                    properties[key] = value;
                }
            }
            ObjectRecord record = MakeRecord(placements[p], std::move(properties));
            record.id = self;
            b2Vec2 const at = hero.GetPosition() + b2Vec2(static_cast<float>(p % 16) * 40.0f - 320.0f,
                                                          static_cast<float>(p / 16) * 40.0f + 40.0f);
            record.bounds[0] = at.x;
            record.bounds[1] = at.y;
            record.bounds[2] = at.x + 32.0f;
            record.bounds[3] = at.y + 32.0f;
            try {
                level.SpawnObject(TestSupport::MakeObjectData(record), hero.GetLayer());
            } catch (std::exception const&) {
                // The record is refused as a level load would refuse it; the level goes on.
            }
        }
    }

    // One level run with a snapshot and a restore; a description of what went wrong, or empty.
    std::string Run(std::vector<Placement> const& placements, std::size_t first, std::size_t stride)
    {
        std::shared_ptr<App::LevelTask> const level = OpenSweepLevel();
        if (!level) {
            return "the sweep level did not open";
        }
        std::shared_ptr<App::IObject> const hero = FindHero(*level);
        heroId = hero->GetId();
        std::size_t const before = level->GetObjects().size();
        Place(*level, *hero, placements, first, stride);
        // The pools and links each placement may make, and the effects they share.
        std::size_t const bound = before + placements.size() * (App::MaxSpawnCount + 4);
        std::chrono::nanoseconds running{0};
        int const frames = holdGates ? GatedFrames : Frames;
        for (int frame = 0; frame < frames; ++frame) {
            std::chrono::nanoseconds const start = ThreadProcessorTime();
            try {
                if (frame == SaveFrame) {
                    level->RequestSaveState();
                } else if (frame == RestoreFrame) {
                    level->RequestRestoreState(false, false);
                }
                Frame();
                if (frame % RenderEvery == 0) {
                    engine.Render();
                }
            } catch (std::exception const& error) {
                return "frame " + std::to_string(frame) + " threw: " + error.what();
            }
            std::chrono::nanoseconds const took = ThreadProcessorTime() - start;
            running += took;
            if (took > FrameLimit || running > RunLimit) {
                using Seconds = std::chrono::duration<double>;
                b2World const* world = level->GetCollisionWorld()->GetWorld();
                return "frame " + std::to_string(frame) + " worked " + std::to_string(Seconds(took).count()) +
                       " s of processor time, the run so far " + std::to_string(Seconds(running).count()) +
                       " s, with " + std::to_string(world->GetBodyCount()) + " bodies and " +
                       std::to_string(world->GetContactCount()) + " contacts: the game froze";
            }
            if (level->GetObjects().size() > bound) {
                return "frame " + std::to_string(frame) + ": " + std::to_string(level->GetObjects().size()) +
                       " objects, above " + std::to_string(bound);
            }
            // Checked every frame: a body that holds NaN slows every later step down.
            if (std::string const body = NonFiniteBody(*level); !body.empty()) {
                return "frame " + std::to_string(frame) + ": a body holds a value that is not a number (" + body +
                       ")";
            }
        }
        return "";
    }

    // The objects that own bodies whose state is not finite; empty when none.
    static std::string NonFiniteBody(App::LevelTask const& level)
    {
        std::string found;
        for (b2Body* body = level.GetCollisionWorld()->GetWorld()->GetBodyList(); body != nullptr;
             body = body->GetNext()) {
            if (!IsFinite(body->GetPosition()) || !std::isfinite(body->GetAngle()) ||
                !IsFinite(body->GetLinearVelocity()) || !std::isfinite(body->GetAngularVelocity())) {
                App::PhysicsObject const* object = App::CollisionWorld::GetPhysicsObject(body);
                found += (found.empty() ? "" : "; ") +
                         (object != nullptr ? Describe(level, object) : std::string("a body of no object"));
            }
        }
        return found;
    }

    // The class names on the object that owns the physics object, to tell which behaviour let NaN in.
    static std::string Describe(App::LevelTask const& level, App::PhysicsObject const* physics)
    {
        for (auto const& object : level.GetObjects()) {
            std::string names;
            bool owns = false;
            for (auto const& behaviour : object->GetBehaviours()) {
                names += behaviour->GetClassName() + " ";
                owns = owns || dynamic_cast<App::PhysicsObject const*>(behaviour.get()) == physics;
            }
            if (owns) {
                return "object " + std::to_string(object->GetId()) + ": " + names;
            }
        }
        return "an object's own body";
    }

    static std::shared_ptr<App::IObject> FindHero(App::LevelTask const& level)
    {
        for (auto const& object : level.GetObjects()) {
            for (auto const& behaviour : object->GetBehaviours()) {
                if (std::dynamic_pointer_cast<App::RuxPlayerBehaviour>(behaviour)) {
                    return object;
                }
            }
        }
        return nullptr;
    }

    // Opens the game's sweep level once to learn the hero's art, lists the
    // placements, then runs the level once for each value of the table.
    void Sweep(std::size_t stride)
    {
        ASSERT_NE(App::GetProject(), nullptr);
        Frame();
        Frame();
        {
            std::shared_ptr<App::LevelTask> const level = OpenSweepLevel();
            ASSERT_TRUE(level) << "the sweep level has a hero";
            heroClassId = FindHero(*level)->GetObjectData()->GetClassId();
        }
        std::vector<Placement> const placements = Placements();
        ASSERT_GE(placements.size(), Project().GetBehaviourRegistry().GetNames().size());
        for (std::size_t first = 0; first < TableSize(stride); first += SampleStep) {
            testing::internal::CaptureStdout();
            std::string const failure = Run(placements, first, stride);
            std::string const log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(failure, "") << "value " << Extremes[first].name << ", stride " << stride
                                   << "; the last log lines:\n"
                                   << log.substr(log.size() - std::min<std::size_t>(log.size(), 3000));
        }
    }

    TestSupport::TempDir documents;
    ZEngine::Engine engine;
    bool holdGates = false;
    std::uint64_t heroId = 0;
    std::uint64_t heroClassId = 0;
};

} // namespace

// Every key of every placement gets the same value of the table, run by run.
TEST_F(HostileDataSweepTest, NoBehaviourLetsExtremePropertyValuesStopTheGameOrGrowWithoutBound)
{
    Sweep(0);
}

// Every key but those that gate a behaviour gets the same value of the table:
// what a behaviour reads once it has passed its start checks meets the table too.
TEST_F(HostileDataSweepTest, NoBehaviourLetsExtremeValuesPastItsStartChecksStopTheGame)
{
    holdGates = true;
    Sweep(0);
}

// Key k gets value k + run of the table, so that a key's bad value is not
// hidden behind another key that made the behaviour give up early.
TEST_F(HostileDataSweepTest, NoBehaviourLetsMixedExtremePropertyValuesStopTheGame)
{
    Sweep(1);
}
