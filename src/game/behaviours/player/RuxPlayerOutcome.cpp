/*
 * Writes the death and win parts of a run's outcome to a snapshot scope and reads them back under
 * the same keys, so the two methods must list the same fields with the same types. A restore
 * leaves the warp fields and deathCount as they stand.
 */
#include "game/behaviours/player/RuxPlayerOutcome.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

void RuxPlayerOutcome::SaveState(SaveStateScope& scope) const
{
    scope.Set(Keys::jDed, deathPending);
    scope.Set(Keys::dead, dead);
    scope.Set(Keys::dedT, deathTimer);
    scope.Set(Keys::dStP, deathStartPosition);
    scope.Set(Keys::won, won);
    scope.Set(Keys::wonT, wonTimer);
    scope.Set(Keys::wonP, wonPosition);
}

void RuxPlayerOutcome::RestoreState(SaveStateScope& scope)
{
    deathPending = scope.Get<bool>(Keys::jDed);
    dead = scope.Get<bool>(Keys::dead);
    deathTimer = scope.Get<float>(Keys::dedT);
    deathStartPosition = scope.Get<b2Vec2>(Keys::dStP);
    won = scope.Get<bool>(Keys::won);
    wonTimer = scope.Get<float>(Keys::wonT);
    wonPosition = scope.Get<b2Vec2>(Keys::wonP);
}

} // namespace App
