#pragma once

#include "game/objects/Behaviour.h"
#include "game/fx/ParticleEffect.h"

namespace App {

class LevelTask;

// One particle kind of an effect, given in level data as a behaviour: it does
// nothing itself; its properties are the kind's definition, which the effect
// reads when the behaviour is added to it.
class ParticleDefSettings : public Behaviour<ParticleEffect> {
public:
    ParticleDefSettings(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
};

} // namespace App
