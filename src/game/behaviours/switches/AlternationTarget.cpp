/*
 * Gathers a level's alternation targets as weak references and passes a sender's mask on to those
 * still alive.
 */
#include "game/behaviours/switches/AlternationTarget.h"

#include "game/level/LevelTask.h"

namespace App {

AlternationTargetList CollectAlternationTargets(LevelTask const& level)
{
    AlternationTargetList targets;
    level.FindBehaviours<IAlternationTarget>(targets);
    return targets;
}

void SendAlternation(AlternationTargetList const& targets, unsigned int mask)
{
    for (auto const& entry : targets) {
        // The locked pointer keeps the target alive throughout its own call.
        if (std::shared_ptr<IAlternationTarget> target = entry.lock()) {
            target->Alternate(mask);
        }
    }
}

} // namespace App
