/*
 * Keeps a count of hero contacts for each layer and fades the layers to match. The contact side
 * only changes counts; Update reads them and moves each layer's alpha one step toward 0 or 1. An
 * entry whose count has dropped to 0 stays in the map, which is what lets its layer fade back in.
 */
#include "game/behaviours/secrets/SecretRevealerController.h"

#include "game/level/LevelLayer.h"

#include "util/TimeStep.h"

namespace App {

SecretRevealerController::SecretRevealerController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask*)
    : Behaviour<IObject>(id, data)
{
}

void SecretRevealerController::AddRevealer(std::shared_ptr<LevelLayer> const& layer)
{
    if (layer) {
        ++m_Counts[layer];
    }
}

void SecretRevealerController::RemoveRevealer(std::shared_ptr<LevelLayer> const& layer)
{
    if (!layer) {
        return;
    }
    // An unknown layer gets an entry at 0 here, and Update then brings it to full alpha.
    int& count = m_Counts[layer];
    if (count > 0) {
        --count;
    }
}

int SecretRevealerController::GetRevealerCount(std::shared_ptr<LevelLayer> const& layer) const
{
    auto const found = m_Counts.find(layer);
    return found != m_Counts.end() ? found->second : 0;
}

void SecretRevealerController::Update(ZUtil::TimeStep const& ts)
{
    // With a delta of 0.05 s the change is 0.2, so a full fade takes five updates.
    float const change = ts.GetDelta() * FadeRate;
    for (auto const& [layer, count] : m_Counts) {
        float alpha = layer->GetAlpha();
        float const target = count > 0 ? 0.0f : 1.0f;
        if (alpha < target) {
            alpha += change;
            // Stopping at the target prevents swinging around it: 0.9 plus 0.2 becomes 1, not 1.1.
            if (alpha > target) {
                alpha = target;
            }
        } else if (alpha > target) {
            alpha -= change;
            if (alpha <= target) {
                alpha = target;
            }
        }
        layer->SetAlpha(alpha);
        layer->SetVisible(alpha > 0.0f);
    }
}

} // namespace App
