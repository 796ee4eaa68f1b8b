#pragma once

#include <memory>
#include <vector>

namespace App {

class LevelTask;

// A mechanism that flips between its two states when a sender's alternation
// mask shares a bit with its own. Senders and targets know each other only
// through these masks: each bit is a channel.
class IAlternationTarget {
public:
    IAlternationTarget() = default;
    virtual ~IAlternationTarget() = default;
    IAlternationTarget(IAlternationTarget const&) = delete;
    IAlternationTarget& operator=(IAlternationTarget const&) = delete;

    // Flips once (not once per shared bit) when (own mask & mask) != 0 and
    // applies the new state at once; a mask sharing no bit does nothing.
    // May switch bodies on or off, so it is never called inside a world step.
    virtual void Alternate(unsigned int mask) = 0;
};

using AlternationTargetList = std::vector<std::weak_ptr<IAlternationTarget>>;

// Whether a target holding ownMask flips for a sent mask.
constexpr bool AlternationMatches(unsigned int ownMask, unsigned int sentMask)
{
    return (ownMask & sentMask) != 0U;
}

// A sender's target list, taken once in its start: every alternation target
// among the level's live objects, in level order (a sender that is a target
// finds itself too). Objects added later are never reached.
AlternationTargetList CollectAlternationTargets(LevelTask const& level);

// The sending rule every sender follows: each live target in list order gets
// Alternate(mask); expired entries are skipped and stay in the list. Call it
// after the world step (a post-step hook or callback, or an update), never
// from a contact event.
void SendAlternation(AlternationTargetList const& targets, unsigned int mask);

} // namespace App
