/*
 * Fills the hero's figures from its properties, replaces unusable ones and carries the figures
 * through snapshots. Check corrects what Read has stored in place, so it has to run after Read and
 * before any figure feeds a launch speed. A snapshot also holds the bonuses gained so far;
 * alwaysTrampoline and winMusic are not in it and keep the values from Read.
 */
#include "game/behaviours/player/RuxPlayerTuning.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <cmath>
#include <string>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
constexpr float DefaultMoveAcceleration = 800.0f;
constexpr float DefaultStopAcceleration = 1000.0f;
constexpr float DefaultMaxVelocity = 150.0f;
constexpr float DefaultXJumpFactor = 0.75f;
constexpr float DefaultDustOffset = 4.0f;
} // namespace

void RuxPlayerTuning::Read(Properties const& properties)
{
    jumpHeight = properties.GetFloat("jumpHeight", DefaultJumpHeight);
    // Reading again drops any bonus gained so far.
    jumpHeightBonus = 0.0f;
    gravity = b2Vec2(0.0f, properties.GetFloat("gravity", CollisionWorld::Gravity.y));
    moveAcceleration = properties.GetFloat("moveAcceleration", DefaultMoveAcceleration);
    stopAcceleration = properties.GetFloat("stopAcceleration", DefaultStopAcceleration);
    maxVelocity = properties.GetFloat("maxVelocity", DefaultMaxVelocity);
    maxVelocityBonus = 0.0f;
    xJumpFactor = properties.GetFloat("xJumpFactor", DefaultXJumpFactor);
    dustOffset = properties.GetFloat("dustOffset", DefaultDustOffset);
    alwaysTrampoline = properties.GetInt("alwaysTrampoline", 0) != 0;
    winMusic = properties.GetUInt64("winMusic", 0);
}

void RuxPlayerTuning::Check(IBehaviour const& behaviour, IObject const& owner)
{
    // The value is a reference to the member, so a fallback is written straight back. The separate
    // NaN test matters for the figures passed with valid set to true, which have no range of their
    // own here.
    auto check = [&](float& value, bool valid, float fallback, char const* key, char const* rule) {
        if (!valid || std::isnan(value)) {
            LogDataFix(behaviour, &owner, key, std::string(rule) + ", using the default");
            value = fallback;
        }
        // Infinity passes the test above, since it is above 0 and not NaN, so this bound has to
        // follow even for a valid value.
        value = BoundWorldValue(behaviour, &owner, key, value, fallback);
    };
    check(jumpHeight, jumpHeight > 0.0f, DefaultJumpHeight, "jumpHeight", "must be above 0");
    // A gravity of 0 or more would never bring a jump back down, so it gives way to the world's
    // own.
    check(gravity.y, gravity.y < 0.0f, CollisionWorld::Gravity.y, "gravity", "must be below 0");
    check(moveAcceleration, true, DefaultMoveAcceleration, "moveAcceleration", "must be a number");
    check(stopAcceleration, true, DefaultStopAcceleration, "stopAcceleration", "must be a number");
    check(maxVelocity, true, DefaultMaxVelocity, "maxVelocity", "must be a number");
    // Written as a negated comparison so that NaN fails it too. For example, 1.5 becomes 0.75,
    // while -1 is kept; a factor that passes is already finite and needs no world bound.
    if (!(std::fabs(xJumpFactor) <= 1.0f)) {
        LogDataFix(behaviour, &owner, "xJumpFactor", "must lie in -1..1, using the default");
        xJumpFactor = DefaultXJumpFactor;
    }
}

void RuxPlayerTuning::SaveState(SaveStateScope& scope) const
{
    scope.Set(Keys::jmpY, jumpHeight);
    scope.Set(Keys::jYBn, jumpHeightBonus);
    scope.Set(Keys::grav, gravity);
    scope.Set(Keys::mvAc, moveAcceleration);
    scope.Set(Keys::stAc, stopAcceleration);
    scope.Set(Keys::up_mvV, maxVelocity);
    scope.Set(Keys::up_mVB, maxVelocityBonus);
    scope.Set(Keys::xFac, xJumpFactor);
    scope.Set(Keys::dXOf, dustOffset);
}

// Values come back as they were saved, without passing through Check again.
void RuxPlayerTuning::RestoreState(SaveStateScope& scope)
{
    jumpHeight = scope.Get<float>(Keys::jmpY);
    jumpHeightBonus = scope.Get<float>(Keys::jYBn);
    gravity = scope.Get<b2Vec2>(Keys::grav);
    moveAcceleration = scope.Get<float>(Keys::mvAc);
    stopAcceleration = scope.Get<float>(Keys::stAc);
    maxVelocity = scope.Get<float>(Keys::up_mvV);
    maxVelocityBonus = scope.Get<float>(Keys::up_mVB);
    xJumpFactor = scope.Get<float>(Keys::xFac);
    dustOffset = scope.Get<float>(Keys::dXOf);
}

} // namespace App
