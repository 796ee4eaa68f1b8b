/*
 * Builds whole game objects from short lists of behaviours and hands back their Box2D bodies and
 * behaviours, so that a surface test can be written in a few lines. Each object goes from an asset
 * record through the level's spawning and starting, the helpers for crates and ground being
 * presets on top of that one path. Behaviours are found by name, which is why the constructor
 * registers them before a test can place anything.
 */
#pragma once

#include "game/physics/PhysicsScene.h"

#include "game/behaviours/GameBehaviours.h"
#include "game/objects/Box.h"

#include <utility>
#include <vector>

namespace SurfaceTest {

using PhysicsTest::PropertyMap;

// A physics scene whose level knows every game behaviour, with objects of
// several behaviours each.
class SurfaceScene : public PhysicsTest::PhysicsScene {
protected:
    using BehaviourList = std::vector<std::pair<std::string, PropertyMap>>;

    SurfaceScene() { App::RegisterGameBehaviours(Registry()); }

    // Kind has to fit the object type: the cast yields null if the level creates something else.
    // Centre and half size become left, bottom, right and top, so centre (0, 80) with half size
    // (16, 16) gives -16, 64, 16, 96. Starting the pending objects before returning lets a test
    // use the body straight away.
    template <typename Kind>
    std::shared_ptr<Kind> Make(std::uint64_t type, BehaviourList const& behaviours, b2Vec2 centre, b2Vec2 halfSize,
                               PropertyMap objectProperties = {})
    {
        AssetWriter::ObjectRecord record;
        record.type = type;
        record.classId = EmptySet;
        record.bounds[0] = centre.x - halfSize.x;
        record.bounds[1] = centre.y - halfSize.y;
        record.bounds[2] = centre.x + halfSize.x;
        record.bounds[3] = centre.y + halfSize.y;
        record.properties = std::move(objectProperties);
        for (auto const& [name, properties] : behaviours) {
            record.behaviours.push_back({0, name, properties});
        }
        auto object = std::dynamic_pointer_cast<Kind>(
            Level().SpawnObject(TestSupport::MakeObjectData(record), Level().GetLayer(0)));
        Level().StartPendingObjects();
        return object;
    }

    std::shared_ptr<App::Actor> Crate(b2Vec2 centre, b2Vec2 halfSize = {16.0f, 16.0f})
    {
        return Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {}}}, centre, halfSize);
    }

    std::shared_ptr<App::Actor> Ground(b2Vec2 centre, b2Vec2 halfSize, BehaviourList extra = {})
    {
        // Zero restitution keeps the ground from adding bounce of its own. The extra behaviours
        // are appended, so the physics behaviour comes first in the record.
        BehaviourList list{{"BoxPhysicsBehaviour", {{"staticPosition", "1"}, {"restitution", "0"}}}};
        list.insert(list.end(), extra.begin(), extra.end());
        return Make<App::Actor>(App::ObjectType::Actor, list, centre, halfSize);
    }

    // The Box2D world owns the body; the pointer must not be deleted or kept beyond the actor's
    // life.
    static b2Body* BodyOf(std::shared_ptr<App::Actor> const& actor) { return PhysicsOf(actor)->GetBody(); }

    // Returns the first behaviour that casts to T, or null when the object has none, so interfaces
    // and base classes can be asked for as well.
    template <typename T>
    static std::shared_ptr<T> BehaviourOf(App::IObject const& object)
    {
        for (auto const& behaviour : object.GetBehaviours()) {
            if (auto typed = std::dynamic_pointer_cast<T>(behaviour)) {
                return typed;
            }
        }
        return {};
    }

    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            RunFrame();
        }
    }
};

} // namespace SurfaceTest
