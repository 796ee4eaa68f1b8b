/*
 * Gathers the level's objects of one template, adds new ones up to the pool size and returns weak
 * links to the bullets among them.
 */
#include "game/behaviours/enemies/BulletPool.h"

#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/enemies/IBullet.h"
#include "game/objects/Object.h"

namespace App {

std::vector<std::weak_ptr<IBullet>> FillBulletPool(LevelTask& level, std::shared_ptr<LevelLayer> const& layer,
                                                   std::uint64_t bulletClass, int poolSize)
{
    std::vector<std::shared_ptr<Object>> objects;
    FindObjectsByDataId<Object>(level, bulletClass, objects);
    auto const isBullet = [](Object const& object) { return FirstBehaviourOf<IBullet>(object) != nullptr; };
    // Objects found count towards the size: with 4 found and a size of 10, up to six are made;
    // with 12 found, none are made and all 12 stay.
    for (int i = static_cast<int>(objects.size()); i < poolSize; ++i) {
        // An empty list lets the first copy through untested; the next pass tests that copy.
        if (!objects.empty() && !isBullet(*objects.front())) {
            break;
        }
        auto made = std::dynamic_pointer_cast<Object>(level.CreateObject(bulletClass, layer));
        if (!made) {
            // A template that cannot make one bullet cannot make the next either.
            break;
        }
        made->Start();
        objects.push_back(made);
    }
    std::vector<std::weak_ptr<IBullet>> bullets;
    for (auto const& object : objects) {
        // Objects without a bullet behaviour drop out here, so the result can be shorter than
        // poolSize.
        if (std::shared_ptr<IBullet> bullet = FirstBehaviourOf<IBullet>(*object)) {
            bullets.push_back(bullet);
        }
    }
    return bullets;
}

} // namespace App
