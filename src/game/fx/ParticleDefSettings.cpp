/*
 * Hands the id and data to the behaviour base; the level argument is not used.
 */
#include "game/fx/ParticleDefSettings.h"

#include "game/fx/ParticleEffect.h"

namespace App {

ParticleDefSettings::ParticleDefSettings(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* /*level*/)
    : Behaviour(id, data)
{
}

} // namespace App
