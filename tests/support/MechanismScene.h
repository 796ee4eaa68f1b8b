#pragma once

#include "assetwriter/AnimationSetWriter.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/objects/Actor.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "support/FxLevelTest.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MechanismTests {

using FxTests::Around;
using FxTests::BehaviourRecord;
using FxTests::ObjectRecord;
using FxTests::Props;
using FxTests::Record;

// A level with the game's behaviours registered, whose actors draw from one
// animation set holding every clip the mechanisms ask for by name, and
// whose frame runs as the level's does: the update phases, the physics
// sub-steps, then the late update.
class MechanismScene : public FxTests::FxLevelTest {
protected:
    static constexpr std::uint64_t ClipSet = 7;
    static constexpr std::uint64_t EmptyClipSet = 8;
    // Objects are found by their data id, which is their class id: particle
    // effects get a class of their own, drawn from the same clips.
    static constexpr std::uint64_t EffectClass = 9;

    MechanismScene()
    {
        AssetWriter::TextureRecord texture;
        texture.width = 4;
        texture.height = 4;
        texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {255, 255, 255, 255}));
        AssetWriter::AnimationSetRecord set;
        set.textures = {texture};
        std::uint64_t id = 1;
        // Ten frames of a tenth of a second: every clip lasts one second.
        std::vector<App::AnimationFrame> const second(10, AssetWriter::FullFrame(0, 1));
        for (char const* name : {"left", "right", "up", "down", "on", "idle", "active", "flying", "manic", "rest"}) {
            set.clips.push_back(AssetWriter::AnimationClipRecord{id++, name, 10, second, {}});
        }
        AssetWriter::SaveAnimationSet(BundlePath(), ClipSet, set);
        AssetWriter::SaveAnimationSet(BundlePath(), EffectClass, set);
        // A set whose "on" clip has no frames, and so no length.
        AssetWriter::AnimationSetRecord empty;
        empty.textures = {texture};
        empty.clips.push_back(AssetWriter::AnimationClipRecord{1, "on", 10, {}, {}});
        AssetWriter::SaveAnimationSet(BundlePath(), EmptyClipSet, empty);
    }

    // The hero: a 20 by 20 dynamic box carrying the player behaviour.
    std::shared_ptr<App::Actor> StartPlayer(b2Vec2 const& at, Props const& properties = {})
    {
        return StartActor(Around(at, 20, 20), {{1, "RuxPlayerBehaviour", properties}});
    }

    // A particle effect of EffectClass that emits only in bursts of
    // explosionSize long-lived particles.
    std::shared_ptr<App::ParticleEffect> StartEffect(int explosionSize = 12)
    {
        ObjectRecord record =
            Record(App::ObjectType::ParticleEffect, Around({0, 0}, 4, 4),
                   {{"emitting", "0"}, {"explosionSize", std::to_string(explosionSize)}},
                   {{1, "ParticleDefSettings", {{"animation", "1"}, {"lifetimeMean", "100"}, {"lifetimeStddev", "0"}}}});
        record.classId = EffectClass;
        auto effect = Spawn<App::ParticleEffect>(record);
        Level().StartPendingObjects();
        return effect;
    }

    static int LiveParticles(App::ParticleEffect const& effect)
    {
        int live = 0;
        for (App::Particle const& particle : effect.GetParticles()) {
            live += particle.definition != nullptr ? 1 : 0;
        }
        return live;
    }

    ObjectRecord ActorRecord(b2AABB const& box, std::vector<BehaviourRecord> const& behaviours,
                             Props const& objectProperties = {})
    {
        ObjectRecord record = Record(App::ObjectType::Actor, box, objectProperties, behaviours);
        record.classId = ClipSet;
        return record;
    }

    // An actor over the box with the behaviours, started with the level.
    std::shared_ptr<App::Actor> StartActor(b2AABB const& box, std::vector<BehaviourRecord> const& behaviours,
                                           Props const& objectProperties = {})
    {
        auto actor = Spawn<App::Actor>(ActorRecord(box, behaviours, objectProperties));
        Level().StartPendingObjects();
        return actor;
    }

    // A fixed block of level-like solid: a kinematic box in category 0x0002.
    std::shared_ptr<App::Actor> StartWall(b2AABB const& box)
    {
        return StartActor(box, {{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}}});
    }

    template <typename T>
    static std::shared_ptr<T> BehaviourOf(std::shared_ptr<App::IObject> const& object)
    {
        for (auto const& behaviour : object->GetBehaviours()) {
            if (auto match = std::dynamic_pointer_cast<T>(behaviour)) {
                return match;
            }
        }
        return nullptr;
    }

    static b2Body* BodyOf(std::shared_ptr<App::IObject> const& object)
    {
        auto physics = BehaviourOf<App::BasePhysicsBehaviour>(object);
        return physics ? physics->GetBody() : nullptr;
    }

    static std::string CurrentClip(App::Actor const& actor)
    {
        auto const& current = actor.GetCurrentAnimation();
        return current ? current->GetAnimationName() : std::string();
    }

    App::CollisionWorld& World() { return *Level().GetCollisionWorld(); }

    // One level frame of `steps` physics sub-steps of stepTime each.
    void RunFrame(int steps = 1, float stepTime = FxTests::FrameTime)
    {
        Level().StartPendingObjects();
        ZUtil::TimeStep const ts(steps, stepTime * static_cast<float>(steps), stepTime);
        auto const objects = Level().GetTickList();
        for (auto const& object : objects) {
            object->EarlyUpdate(ts);
        }
        for (auto const& object : objects) {
            object->PreUpdate(ts);
        }
        for (auto const& object : objects) {
            object->Update(ts);
        }
        World().Step(ts);
        for (auto const& object : objects) {
            object->LateUpdate(0.0f);
        }
    }

    void RunSeconds(float seconds)
    {
        int const frames = static_cast<int>(seconds / FxTests::FrameTime + 0.5f);
        for (int i = 0; i < frames; ++i) {
            RunFrame();
        }
    }
};

} // namespace MechanismTests
