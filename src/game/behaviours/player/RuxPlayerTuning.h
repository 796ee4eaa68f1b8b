#pragma once

#include <box2d/box2d.h>

#include <cstdint>

namespace App {

class IBehaviour;
class IObject;
class Properties;
class SaveStateScope;

// The hero's figures from its properties, in pixels and seconds, with the
// bonuses that pick-ups add to them during a run.
struct RuxPlayerTuning {
    static constexpr float DefaultJumpHeight = 80.0f;

    float jumpHeight = 0.0f;
    float jumpHeightBonus = 0.0f;
    b2Vec2 gravity{0.0f, 0.0f};
    float moveAcceleration = 0.0f;
    float stopAcceleration = 0.0f;
    float maxVelocity = 0.0f;
    float maxVelocityBonus = 0.0f;
    float xJumpFactor = 0.0f;
    float dustOffset = 0.0f;
    bool alwaysTrampoline = false;
    std::uint64_t winMusic = 0;

    // Reads every figure with its default; the bonuses start at 0.
    void Read(Properties const& properties);
    // Settings that would make a launch speed impossible take their default,
    // and ones too large for a finite speed or position the nearer world
    // limit, with one line each.
    void Check(IBehaviour const& behaviour, IObject const& owner);

    void SaveState(SaveStateScope& scope) const;
    void RestoreState(SaveStateScope& scope);
};

} // namespace App
