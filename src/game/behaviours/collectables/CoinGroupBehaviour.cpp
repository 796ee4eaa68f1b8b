/*
 * Dresses the cells of a coin grid and pays out the coins. The base class does the touching and
 * hiding and calls OnCollected once for a taken cell; OnStart here only adds a random diamond
 * animation per cell, offset in time so that the grid shimmers diagonally.
 */
#include "game/behaviours/collectables/CoinGroupBehaviour.h"

#include "game/behaviours/common/AnimationPhase.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"

#include <boost/format.hpp>

#include <array>
#include <cstdlib>
#include <string>

namespace App {

namespace {
std::array<std::string, 5> const DiamondAnimations{"diamond 1", "diamond 2", "diamond 3", "diamond 4", "diamond 5"};
} // namespace

void CoinGroupBehaviour::OnStart()
{
    CollectableObjectGroupBehaviour::OnStart();
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    b2Vec2 const position = matrix->GetPosition();
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        b2Vec2 const offset = matrix->GetCellOffset(i);
        // The look of a coin is decoration, not play: it may come from the C library's generator.
        std::string const& name = DiamondAnimations[static_cast<std::size_t>(std::rand()) % DiamondAnimations.size()];
        // Cells ask under their own keys, "anim0", "anim1" and so on, since neighbours need
        // different phases.
        std::shared_ptr<AnimationInstance> instance =
            matrix->GetAnimationInstance((boost::format("anim%1%") % i).str(), name);
        if (!instance) {
            continue;
        }
        // A cell at (400, 100) gets (100 - 400) / 200 = -1.5 s, which a clip of 1 s wraps to 0.5
        // s.
        SetWrappedPhase(instance, DiagonalWavePhase(position + offset));
        matrix->SetCellAnimation(i, instance);
    }
}

void CoinGroupBehaviour::OnCollected()
{
    // Without a player the coin goes uncounted, but the sound still plays.
    if (std::shared_ptr<RuxPlayerBehaviour> player = GetPlayer()) {
        player->CollectCoin();
    }
    if (std::shared_ptr<ActletMatrix> matrix = GetOwner()) {
        matrix->PlaySound("coin", 1.0f, 1.0f);
    }
}

} // namespace App
