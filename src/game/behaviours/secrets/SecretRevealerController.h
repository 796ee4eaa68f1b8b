#pragma once

#include "game/objects/Behaviour.h"

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class LevelLayer;
class LevelTask;

// Fades the layers that cover secret areas: while the player stands in at
// least one revealer area of a layer, the layer fades out (0.25 s) until it
// is hidden; when none is occupied it fades back in. The revealer areas
// report the player's coming and going.
class SecretRevealerController : public Behaviour<IObject> {
public:
    static constexpr float FadeRate = 4.0f;

    SecretRevealerController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    // Called from contact events: they only count.
    void AddRevealer(std::shared_ptr<LevelLayer> const& layer);
    // A removal with no addition to match (the count is already 0) is
    // dropped, so that a stray end of contact cannot leave a layer needing
    // two entries before it hides.
    void RemoveRevealer(std::shared_ptr<LevelLayer> const& layer);
    // 0 for a layer no revealer has reported.
    int GetRevealerCount(std::shared_ptr<LevelLayer> const& layer) const;

    void Update(ZUtil::TimeStep const& ts) override;

private:
    // Entries stay for the controller's life and keep their layers alive.
    std::map<std::shared_ptr<LevelLayer>, int, std::owner_less<std::shared_ptr<LevelLayer>>> m_Counts;
};

} // namespace App
