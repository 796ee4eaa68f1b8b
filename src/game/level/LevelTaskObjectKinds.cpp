/*
 * Builds the object a record's type calls for, giving each the level, record, id and layer. Load
 * queues the results and initialises them only once all are made, so constructors cannot count on
 * later objects.
 */
#include "game/level/LevelTask.h"

#include "game/objects/ActletMatrix.h"
#include "game/objects/Actor.h"
#include "game/objects/Box.h"
#include "game/objects/Camera.h"
#include "game/objects/ObjectData.h"
#include "game/fx/ParticleEffect.h"
#include "game/objects/TextObject.h"

namespace App {

// One case per object kind; a kind that lands adds its case here.
std::shared_ptr<IObject> LevelTask::MakeObject(std::shared_ptr<ObjectData const> const& record, std::uint64_t id,
                                               std::shared_ptr<LevelLayer> const& layer)
{
    switch (record->GetType()) {
    case ObjectType::Actor:
        return std::make_shared<Actor>(this, record, id, layer);
    case ObjectType::ActletMatrix:
        return std::make_shared<ActletMatrix>(this, record, id, layer);
    case ObjectType::Camera: {
        auto camera = std::make_shared<Camera>(this, record, id, layer);
        // Only the first camera made while none is active takes the role: with cameras A then B in
        // file order, A stays active.
        if (!m_ActiveCamera) {
            m_ActiveCamera = camera;
        }
        return camera;
    }
    case ObjectType::TextObject:
        return std::make_shared<TextObject>(this, record, id, layer);
    case ObjectType::ParticleEffect:
        return std::make_shared<ParticleEffect>(this, record, id, layer);
    case ObjectType::Box:
        return std::make_shared<Box>(this, record, id, layer);
    // Null tells Load to skip the record, so an unlisted type does not stop the level loading.
    default:
        return nullptr;
    }
}

} // namespace App
