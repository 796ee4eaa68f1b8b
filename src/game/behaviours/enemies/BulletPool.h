#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class IBullet;
class LevelLayer;
class LevelTask;

// A shooter's pool: the bullets of the level's live objects made from the
// template (shared with other shooters of that template), made up to
// poolSize objects on the layer. Copies are made only while the template's
// first object is a bullet: copies of anything else would all stand on one
// spot, and a thousand overlapping bodies stall the physics.
std::vector<std::weak_ptr<IBullet>> FillBulletPool(LevelTask& level, std::shared_ptr<LevelLayer> const& layer,
                                                   std::uint64_t bulletClass, int poolSize);

} // namespace App
