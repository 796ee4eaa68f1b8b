/*
 * Carries the hero's jump state across a save and wipes the one-step requests in it. Saving and
 * restoring are mirror images: a field travels under one key, so a new field needs a line in both.
 */
#include "game/behaviours/player/RuxPlayerJump.h"

#include "util/FourCC.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// The lift's target and rate, kept with its flag so that a restored lift is
// the lift that was saved.
constexpr ZUtil::FourCC ForcedSpeedTargetKey("flyT");
constexpr ZUtil::FourCC ForcedSpeedRateKey("flyR");

} // namespace

// Lowers only the flags. Directions, centre, speeds and the trampoline's peak and factor keep
// their last values, so they say nothing about a request unless its flag is up. The lift's flag is
// left alone too, so a lift outlasts the step.
void RuxPlayerJump::ClearRequests()
{
    trampolinePending = false;
    magnetPending = false;
    reboundBlocked = false;
    reboundPending = false;
    enemyJump = false;
    bouncePending = false;
}

// Pending requests are written along with the speeds, so one recorded but not yet acted on
// survives the save.
void RuxPlayerJump::SaveState(SaveStateScope& scope) const
{
    scope.Set(Keys::fly, forcedSpeedActive);
    scope.Set(Keys::jAng, reboundDirection);
    scope.Set(Keys::noJp, reboundBlocked);
    scope.Set(Keys::reJp, reboundPending);
    scope.Set(Keys::jCen, reboundCentre);
    scope.Set(Keys::jmpE, enemyJump);
    scope.Set(Keys::mgJp, bouncePending);
    scope.Set(Keys::mgDr, bounceDirection);
    scope.Set(Keys::tSLJ, timeSinceLastJump);
    scope.Set(Keys::mgPw, bounceSpeed);
    scope.Set(Keys::jVel, jumpSpeed);
    scope.Set(Keys::trmp, trampolinePending);
    scope.Set(Keys::trpY, trampolinePeak);
    // This key and the next differ only in the case of the last letter; swapping them would
    // exchange speed and factor.
    scope.Set(Keys::trpP, trampolineSpeed);
    scope.Set(Keys::trpp, trampolineFactor);
    scope.Set(Keys::magn, magnetPending);
    scope.Set(ForcedSpeedTargetKey, forcedSpeedTarget);
    scope.Set(ForcedSpeedRateKey, forcedSpeedRate);
}

// Overwrites every field, including requests already pending here.
void RuxPlayerJump::RestoreState(SaveStateScope& scope)
{
    forcedSpeedActive = scope.Get<bool>(Keys::fly);
    reboundDirection = scope.Get<b2Vec2>(Keys::jAng);
    reboundBlocked = scope.Get<bool>(Keys::noJp);
    reboundPending = scope.Get<bool>(Keys::reJp);
    reboundCentre = scope.Get<b2Vec2>(Keys::jCen);
    enemyJump = scope.Get<bool>(Keys::jmpE);
    bouncePending = scope.Get<bool>(Keys::mgJp);
    bounceDirection = scope.Get<b2Vec2>(Keys::mgDr);
    timeSinceLastJump = scope.Get<float>(Keys::tSLJ);
    bounceSpeed = scope.Get<float>(Keys::mgPw);
    jumpSpeed = scope.Get<float>(Keys::jVel);
    trampolinePending = scope.Get<bool>(Keys::trmp);
    trampolinePeak = scope.Get<float>(Keys::trpY);
    trampolineSpeed = scope.Get<float>(Keys::trpP);
    trampolineFactor = scope.Get<float>(Keys::trpp);
    magnetPending = scope.Get<bool>(Keys::magn);
    forcedSpeedTarget = scope.Get<float>(ForcedSpeedTargetKey);
    forcedSpeedRate = scope.Get<float>(ForcedSpeedRateKey);
}

} // namespace App
