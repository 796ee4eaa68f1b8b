#pragma once

#include <box2d/box2d.h>

#include <cstdint>

namespace App {

class SaveStateScope;

// How the hero's run ends, once it does: dying, the level won or a warp to
// another level, each with its clock and where it began.
struct RuxPlayerOutcome {
    bool deathPending = false;
    bool dead = false;
    float deathTimer = 0.0f;
    b2Vec2 deathStartPosition{0.0f, 0.0f};
    bool won = false;
    float wonTimer = 0.0f;
    b2Vec2 wonPosition{0.0f, 0.0f};
    bool warping = false;
    float warpTimer = 0.0f;
    b2Vec2 warpStartPosition{0.0f, 0.0f};
    std::uint64_t warpTarget = 0;
    // Counts every death of the level, restores included.
    int deathCount = 0;

    bool IsEnding() const { return dead || won || warping; }

    // The snapshot keeps death and the win; a warp leaves the level.
    void SaveState(SaveStateScope& scope) const;
    void RestoreState(SaveStateScope& scope);
};

} // namespace App
