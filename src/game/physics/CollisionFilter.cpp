/*
 * Turns a category and three properties into a Box2D filter, starting from a full mask and
 * clearing bits.
 */
#include "game/physics/CollisionFilter.h"

#include "util/Properties.h"

namespace App {

b2Filter MakeCollisionFilter(std::uint16_t category, Properties const& properties)
{
    b2Filter filter;
    filter.categoryBits = category;
    filter.maskBits = CollisionCategory::All;
    filter.groupIndex = 0;
    if (properties.GetInt("collidePlayer", 1) == 0) {
        filter.maskBits &= static_cast<std::uint16_t>(~CollisionCategory::Player);
    }
    if (properties.GetInt("collideOscillating", 1) == 0) {
        filter.maskBits &= static_cast<std::uint16_t>(~CollisionCategory::MoverDetector);
    }
    if (properties.GetInt("collideOther", 1) == 0) {
        // Intersecting keeps earlier exclusions: with collidePlayer also 0, 0xFFF7 and 0x000C
        // leave 0x0004.
        filter.maskBits &= CollisionCategory::MoverDetector | CollisionCategory::Player;
    }
    return filter;
}

} // namespace App
