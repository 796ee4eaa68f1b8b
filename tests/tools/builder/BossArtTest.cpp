#include "builder/Art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The hero beats the boss by landing on him, on his body's top where his
// head sits, and both are drawn from the boss sprite: in no frame may
// anything stick up out of the ball's round top there. Every frame is a ball
// of radius 22 centred in its 64 x 64 cell; its spikes may stand out only
// along the sides and below.
TEST(BossArtTest, NothingSticksUpOutOfTheBossesRoundTopInAnyFrame)
{
    AssetWriter::AnimationSetRecord const set = Builder::DrawArt("boss");
    ASSERT_EQ(set.textures.size(), 1u);
    AssetWriter::TextureRecord const& sheet = set.textures[0];
    std::vector<unsigned char> const& pixels = sheet.levels.at(0);
    float const width = static_cast<float>(sheet.width), height = static_cast<float>(sheet.height);
    constexpr int Size = 64;
    constexpr float Centre = 32.0f, Radius = 22.0f;
    // Above the side spikes, which reach 6 pixels over the middle line.
    constexpr int TopRows = 40;
    for (AssetWriter::AnimationClipRecord const& clip : set.clips) {
        for (App::AnimationFrame const& frame : clip.frames) {
            int const x0 = static_cast<int>(std::lround(frame.texCoords[0] * width));
            int const y0 = static_cast<int>(std::lround(frame.texCoords[1] * height));
            int sticking = 0;
            for (int y = TopRows; y < Size; ++y) {
                for (int x = 0; x < Size; ++x) {
                    std::size_t const at = (static_cast<std::size_t>(y0 + y) * sheet.width + x0 + x) * 4;
                    float const distance = std::hypot(x + 0.5f - Centre, y + 0.5f - Centre);
                    sticking += pixels.at(at + 3) != 0 && distance > Radius + 1.0f ? 1 : 0;
                }
            }
            EXPECT_EQ(sticking, 0) << clip.name << ": pixels drawn above the round top";
        }
    }
}

} // namespace
