#pragma once

#include <box2d/box2d.h>

namespace App {

class SaveStateScope;

// The hero's jump between steps: what contacts and other behaviours asked
// of the next step (a rebound, a bounce, a trampoline launch, the magnet
// pose), the launch they lead to, and the helper bird's lift. In pixels and
// seconds.
struct RuxPlayerJump {
    b2Vec2 reboundDirection{0.0f, 0.0f};
    bool reboundBlocked = false;
    bool reboundPending = false;
    b2Vec2 reboundCentre{0.0f, 0.0f};
    bool enemyJump = false;
    bool bouncePending = false;
    b2Vec2 bounceDirection{0.0f, 0.0f};
    float bounceSpeed = 0.0f;
    float timeSinceLastJump = 0.05f;
    float jumpSpeed = 0.0f;
    bool trampolinePending = false;
    float trampolinePeak = 0.0f;
    float trampolineSpeed = 0.0f;
    float trampolineFactor = 0.0f;
    bool magnetPending = false;
    bool forcedSpeedActive = false;
    float forcedSpeedTarget = 0.0f;
    float forcedSpeedRate = 0.0f;

    // Forgets what was asked of the step once the step has acted on it.
    void ClearRequests();

    void SaveState(SaveStateScope& scope) const;
    void RestoreState(SaveStateScope& scope);
};

} // namespace App
