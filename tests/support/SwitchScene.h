#pragma once

#include "audio/ISoundManager.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/BehaviourRegistry.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Actor.h"
#include "game/objects/Box.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include "assetwriter/AnimationSetWriter.h"
#include "support/FxLevelTest.h"
#include "support/SoundVoices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SwitchTests {

using FxTests::Around;
using FxTests::BehaviourRecord;
using FxTests::ObjectRecord;
using FxTests::Props;

// A level over real Box2D whose frame runs as the level's does (update
// phases, the physics sub-step, the late update), with the game's behaviours
// and the player registered, objects drawing from one set of named clips,
// and the sound effects the mechanisms play loaded so that a test can count
// what was played.
class SwitchScene : public FxTests::FxLevelTest {
protected:
    // The class (and data) id of every actor and matrix; its clips, each a
    // tenth of a second per frame: "on", "off", "walkRight", "walkLeft",
    // "close" and "open" (2 frames), "hit" (2 frames), "idle" (10 frames),
    // "gauge" (10 frames), and "diamond 1" to "diamond 5" (10 frames).
    static constexpr std::uint64_t ClipSet = 40;
    static constexpr std::uint64_t IdleClip = 6;
    // A set whose clips have no frames and so no length.
    static constexpr std::uint64_t EmptyClipSet = 41;
    // Particle effects and objects tracked by data id.
    static constexpr std::uint64_t EffectClass = 42;
    static constexpr std::uint64_t TrackedClass = 43;

    SwitchScene()
    {
        AssetWriter::TextureRecord texture;
        texture.width = 4;
        texture.height = 4;
        texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {255, 255, 255, 255}));
        auto frames = [](int count) { return std::vector<App::AnimationFrame>(count, AssetWriter::FullFrame(0, 1)); };
        AssetWriter::AnimationSetRecord set;
        AssetWriter::AnimationSetRecord empty;
        set.textures = {texture};
        empty.textures = {texture};
        std::vector<std::pair<char const*, int>> const clips{
            {"on", 2},    {"off", 2},   {"walkRight", 2}, {"walkLeft", 2},  {"hit", 2},        {"idle", 10},
            {"open", 2},  {"close", 2}, {"gauge", 10},    {"diamond 1", 10}, {"diamond 2", 10}, {"diamond 3", 10},
            {"diamond 4", 10}, {"diamond 5", 10}};
        std::uint64_t id = 1;
        for (auto const& [name, count] : clips) {
            set.clips.push_back(AssetWriter::AnimationClipRecord{id, name, 10, frames(count), {}});
            empty.clips.push_back(AssetWriter::AnimationClipRecord{id, name, 10, {}, {}});
            ++id;
        }
        AssetWriter::SaveAnimationSet(BundlePath(), ClipSet, set);
        AssetWriter::SaveAnimationSet(BundlePath(), EmptyClipSet, empty);
        AssetWriter::SaveAnimationSet(BundlePath(), EffectClass, set);
        AssetWriter::SaveAnimationSet(BundlePath(), TrackedClass, set);
        m_Level->Registry().Register<App::RuxPlayerBehaviour>("RuxPlayerBehaviour");

        m_Sounds = m_Engine.GetSoundManager();
        int rate = 8000;
        for (char const* name :
             {"switch", "axolotl", "coin", "smallexplosion", "enemyexplosion", "pinball", "fanfare"}) {
            if (m_Sounds != nullptr) {
                TestSupport::LoadMarkedSample(*m_Sounds, name,
                                              (m_Bundle.Path() / (std::string(name) + ".wav")).string(), rate);
            }
            m_SoundRates[name] = rate;
            rate += 1000;
        }
    }

    // A record of the kind over the box, drawn from the clip set, with one
    // behaviour per (class name, properties) pair.
    using BehaviourList = std::vector<std::pair<std::string, Props>>;

    static ObjectRecord Object(std::uint64_t type, b2AABB const& box, BehaviourList const& behaviours,
                               Props const& properties = {})
    {
        std::vector<BehaviourRecord> records;
        std::uint64_t id = 100;
        for (auto const& [name, behaviourProperties] : behaviours) {
            records.push_back(BehaviourRecord{id++, name, behaviourProperties});
        }
        ObjectRecord record = FxTests::Record(type, box, properties, records);
        record.classId = ClipSet;
        return record;
    }

    // Spawns the record and starts it with whatever else is pending.
    template <typename T>
    std::shared_ptr<T> Place(ObjectRecord const& record)
    {
        auto object = Spawn<T>(record);
        Level().StartPendingObjects();
        return object;
    }

    std::shared_ptr<App::Actor> PlaceActor(b2AABB const& box, BehaviourList const& behaviours,
                                           Props const& properties = {})
    {
        return Place<App::Actor>(Object(App::ObjectType::Actor, box, behaviours, properties));
    }

    // A solid floor or wall that holds its place.
    std::shared_ptr<App::Actor> PlaceGround(b2AABB const& box)
    {
        return PlaceActor(box, {{"BoxPhysicsBehaviour", {{"staticPosition", "1"}, {"friction", "0"}}}});
    }

    // The player, a box without gravity so that it stays where a test puts it.
    std::shared_ptr<App::Actor> PlacePlayer(b2AABB const& box, Props properties = {})
    {
        properties.emplace("isGravitated", "0");
        properties.emplace("fixedRotation", "1");
        return PlaceActor(box, {{"RuxPlayerBehaviour", properties}});
    }

    // A particle effect of data id EffectClass that bursts 5 long-lived particles.
    static ObjectRecord EffectRecord(int drawOrder = 0)
    {
        ObjectRecord record = FxTests::Record(App::ObjectType::ParticleEffect, Around({0, 0}, 10, 10),
                                              {{"emitting", "0"}, {"explosionSize", "5"}},
                                              {BehaviourRecord{1, "ParticleDefSettings",
                                                               {{"animation", "1"}, {"lifetimeMean", "100"},
                                                                {"lifetimeStddev", "0"}}}});
        record.classId = EffectClass;
        record.zIndex = drawOrder;
        return record;
    }
    // A particle effect that any "effect" property of data id EffectClass finds.
    std::shared_ptr<App::ParticleEffect> PlaceEffect(int drawOrder = 0)
    {
        return Place<App::ParticleEffect>(EffectRecord(drawOrder));
    }

    // The first behaviour of the object that is a T.
    template <typename T, typename Kind>
    static std::shared_ptr<T> BehaviourOf(std::shared_ptr<Kind> const& object)
    {
        for (auto const& behaviour : object->GetBehaviours()) {
            if (auto typed = std::dynamic_pointer_cast<T>(behaviour)) {
                return typed;
            }
        }
        return nullptr;
    }

    static b2Body* BodyOf(std::shared_ptr<App::Actor> const& actor)
    {
        auto physics = BehaviourOf<App::BasePhysicsBehaviour>(actor);
        return physics ? physics->GetBody() : nullptr;
    }

    // Sets the actor's body moving at the velocity in pixels per second.
    static void Push(std::shared_ptr<App::Actor> const& actor, b2Vec2 const& pixelsPerSecond)
    {
        BodyOf(actor)->SetLinearVelocity(App::CollisionWorld::MetresPerPixel * pixelsPerSecond);
    }

    // The level's own frames: update phases, the physics sub-steps, the late update.
    void Run(int frames = 1, int steps = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Level().OnUpdate(ZUtil::TimeStep(steps, FxTests::FrameTime, FxTests::FrameTime));
        }
    }

    // Voices playing the named sound now.
    int Playing(std::string const& name) const
    {
        return static_cast<int>(TestSupport::VoicesPlaying(m_Sounds, m_SoundRates.at(name)).size());
    }

    // The instance's playback time, as its saved state has it.
    static float TimeOf(std::shared_ptr<App::AnimationInstance> const& instance)
    {
        App::SaveState state;
        App::SaveStateScope scope(&state, App::SaveState::RootScope);
        instance->SaveState(scope);
        return scope.Get<float>(ZUtil::Keys::time);
    }

    static int LiveParticles(App::ParticleEffect const& effect)
    {
        int live = 0;
        for (App::Particle const& particle : effect.GetParticles()) {
            live += particle.definition != nullptr ? 1 : 0;
        }
        return live;
    }

    ZAudio::ISoundManager* m_Sounds = nullptr;
    std::map<std::string, int> m_SoundRates;
};

} // namespace SwitchTests
