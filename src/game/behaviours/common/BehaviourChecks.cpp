/*
 * Helpers that let behaviours start with imperfect level data and share burst effects. Unusable
 * values are replaced or capped with a log line, and missing parts are reported while the
 * behaviour carries on without them. For effects, ResolveNamedBurst reads an id from the
 * properties and has ResolveBurstEffect find or create the object; the behaviour keeps the result
 * and later hands it to BurstAt.
 */
#include "game/behaviours/common/BehaviourChecks.h"

#include "game/fx/ParticleEffect.h"
#include "game/level/LevelTask.h"
#include "game/objects/DataChecks.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include "util/Log.h"
#include "util/Properties.h"

#include <algorithm>

namespace App {

void LogDataFix(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    std::string const& fix)
{
    // The owner may be null here, unlike in LogMissing, which takes a reference.
    std::string const object = owner != nullptr ? std::to_string(owner->GetId()) : std::string("(none)");
    // The same shape of line as the engine's held values.
    ZUtil::Log("Object " + object + ", " + behaviour.GetClassName() + ": \"" + property + "\" " + fix + ".");
}

void LogMissing(IBehaviour const& behaviour, IObject const& owner, std::string const& missing)
{
    LogMissingPart(owner.GetId(), owner.GetDataId(), behaviour.GetClassName(), missing);
}

// Callers must use the returned count: -3 becomes 0, 5000 becomes 1024, and 1024 itself passes
// without a log line.
int CapSpawnCount(IBehaviour const& behaviour, IObject const* owner, std::string const& property, int count)
{
    if (count < 0) {
        LogDataFix(behaviour, owner, property, "is negative; using 0");
        return 0;
    }
    if (count > MaxSpawnCount) {
        LogDataFix(behaviour, owner, property, "is above " + std::to_string(MaxSpawnCount) + "; using " +
                                                   std::to_string(MaxSpawnCount));
        return MaxSpawnCount;
    }
    return count;
}

std::shared_ptr<ParticleEffect> ResolveBurstEffect(LevelTask& level, std::uint64_t dataId,
                                                   std::shared_ptr<LevelLayer> const& layer, int ownerZ,
                                                   bool liftFound)
{
    if (dataId == 0) {
        return nullptr;
    }
    // Any object with the data id answers, effect or not: looking past one of
    // another kind would make a new copy of it for every behaviour that asks.
    std::shared_ptr<IObject> const found = level.FindObjectByDataId<IObject>(dataId);
    bool const created = !found;
    std::shared_ptr<ParticleEffect> effect =
        std::dynamic_pointer_cast<ParticleEffect>(created ? level.CreateObject(dataId, layer) : found);
    // The order is only ever raised. For an owner at 7, an effect at 3 moves to 8 and one at 12
    // stays, so an effect shared by several owners that lift it ends above the highest.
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
    // An id of 0 means that no effect is wanted, so it is not logged; only an id that leads to no
    // effect is.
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
        // Set before each burst, because several behaviours may share one effect and the last user
        // may have left it elsewhere.
        burst->SetPosition(position);
        burst->Explode(0);
    }
}

} // namespace App
