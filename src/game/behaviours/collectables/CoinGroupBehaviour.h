#pragma once

#include "game/behaviours/collectables/CollectableObjectGroupBehaviour.h"

namespace App {

// A grid of coins: each cell shows one of five diamond animations, chosen at
// random, phased as a wave across the grid; each collected cell counts one
// coin for the player and plays "coin".
class CoinGroupBehaviour : public CollectableObjectGroupBehaviour {
public:
    using CollectableObjectGroupBehaviour::CollectableObjectGroupBehaviour;

    void OnStart() override;

protected:
    void OnCollected() override;
};

} // namespace App
