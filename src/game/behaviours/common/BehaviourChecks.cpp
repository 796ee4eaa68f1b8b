#include "game/behaviours/common/BehaviourChecks.h"

#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/DataChecks.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include "engine/util/Log.h"
#include "engine/util/Properties.h"

#include <algorithm>

namespace App {

void LogDataFix(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    std::string const& fix)
{
    std::string const object = owner != nullptr ? std::to_string(owner->GetId()) : std::string("(none)");
    // The same shape of line as the engine's held values.
    ZUtil::Log("Object " + object + ", " + behaviour.GetClassName() + ": \"" + property + "\" " + fix + ".");
}

void LogMissing(IBehaviour const& behaviour, IObject const& owner, std::string const& missing)
{
    LogMissingPart(owner.GetId(), owner.GetDataId(), behaviour.GetClassName(), missing);
}

std::shared_ptr<ParticleEffect> ResolveBurstEffect(LevelTask& level, std::uint64_t dataId,
                                                   std::shared_ptr<LevelLayer> const& layer, int ownerZ,
                                                   bool liftFound)
{
    if (dataId == 0) {
        return nullptr;
    }
    std::shared_ptr<ParticleEffect> effect = level.FindObjectByDataId<ParticleEffect>(dataId);
    bool const created = !effect;
    if (created) {
        effect = std::dynamic_pointer_cast<ParticleEffect>(level.CreateObject(dataId, layer));
    }
    if (effect && (created || liftFound)) {
        effect->SetDrawOrder(std::max(effect->GetDrawOrder(), ownerZ + 1));
    }
    return effect;
}

std::shared_ptr<ParticleEffect> ResolveNamedBurst(IBehaviour const& behaviour, IObject const& owner,
                                                  std::string const& key, int ownerZ, bool liftFound)
{
    std::uint64_t const id = behaviour.GetProperties().GetUInt64(key, 0);
    LevelTask* const level = owner.GetLevel();
    if (id == 0 || level == nullptr) {
        return nullptr;
    }
    std::shared_ptr<ParticleEffect> effect = ResolveBurstEffect(*level, id, owner.GetLayer(), ownerZ, liftFound);
    if (!effect) {
        LogMissing(behaviour, owner, "\"" + key + "\" names no particle effect; nothing bursts");
    }
    return effect;
}

void BurstAt(std::weak_ptr<ParticleEffect> const& effect, b2Vec2 const& position)
{
    if (std::shared_ptr<ParticleEffect> burst = effect.lock()) {
        burst->SetPosition(position);
        burst->Explode(0);
    }
}

} // namespace App
