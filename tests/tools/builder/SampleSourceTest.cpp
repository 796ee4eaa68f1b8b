#include "builder/Sample.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

void WriteText(std::filesystem::path const& path, std::string const& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Two levels in one world; the second places a named camera and a coin row
// whose behaviour properties refer to other things by name.
Builder::SampleGame LoadTwoLevels(TestSupport::TempDir const& dir)
{
    WriteText(dir.Path() / "project.json", R"({
  "properties": {"startLevel": "@a"},
  "worlds": [{"number": 3, "levels": ["a", "b"]}],
  "levels": {"a": {"id": 7}, "b": {"id": 8, "properties": {"nextLevel": "@a"}}},
  "templates": {
    "hero": {"id": 100, "art": "hero"},
    "coins": {"id": 101, "type": "matrix", "art": "coin", "size": [16, 16],
              "properties": {"actletWidth": 16, "actletHeight": 16},
              "behaviours": [{"class": "CoinGroupBehaviour", "properties": {"value": 1}}]},
    "camera": {"id": 102, "type": "camera"}
  }
})");
    WriteText(dir.Path() / "levels/a.json", R"({"legend": {"P": "hero"}})");
    WriteText(dir.Path() / "levels/a.txt", "P.\n##\n");
    WriteText(dir.Path() / "levels/b.json", R"({
  "properties": {"toboWorld": "9"},
  "objects": [
    {"template": "camera", "name": "eye", "at": [10, 20]},
    {"template": "coins", "cell": [0, 0], "size": [48, 16],
     "behaviourProperties": {"CoinGroupBehaviour": {"watcher": "@eye", "hero": "@hero"}}}
  ]
})");
    WriteText(dir.Path() / "levels/b.txt", "....\n####\n");
    return Builder::LoadSampleGame(dir.Path().string());
}

} // namespace

TEST(SampleSourceTest, WorldsNumberAndChainTheirLevelsUnlessALevelSaysOtherwise)
{
    TestSupport::TempDir dir;
    Builder::SampleGame const game = LoadTwoLevels(dir);
    auto const& a = game.levels[0].properties;
    auto const& b = game.levels[1].properties;
    EXPECT_EQ(a.at("toboWorld"), "3");
    EXPECT_EQ(a.at("toboLevel"), "1");
    EXPECT_EQ(a.at("nextLevel"), "8");
    EXPECT_EQ(a.at("name"), "a");
    EXPECT_EQ(b.at("toboWorld"), "9") << "the level's own value wins";
    EXPECT_EQ(b.at("toboLevel"), "2");
    EXPECT_EQ(b.at("nextLevel"), "7");
    EXPECT_EQ(game.properties.at("startLevel"), "7");
}

TEST(SampleSourceTest, ObjectsTakeTheirTemplateAndTheLevelsNamesAndIdsAboveTheRunTimeCounter)
{
    TestSupport::TempDir dir;
    Builder::SampleGame const game = LoadTwoLevels(dir);
    Builder::LevelSource const& b = game.levels[1];
    ASSERT_EQ(b.objects.size(), 2u);
    auto const& camera = b.objects[0].record;
    auto const& coins = b.objects[1].record;
    EXPECT_EQ(camera.id, Builder::FirstObjectId + 8 * 10000);
    EXPECT_EQ(coins.id, camera.id + 1);
    EXPECT_EQ(coins.classId, 101u) << "the template id names the animation set";
    // Cell (0, 0) is the top left cell; the row of three coins is centred on it.
    EXPECT_FLOAT_EQ(coins.bounds[0], 16.0f - 24.0f);
    EXPECT_FLOAT_EQ(coins.bounds[1], 32.0f + 16.0f - 8.0f);
    EXPECT_FLOAT_EQ(coins.bounds[2], 16.0f + 24.0f);
    ASSERT_EQ(coins.behaviours.size(), 1u);
    auto const& properties = coins.behaviours[0].properties;
    EXPECT_EQ(properties.at("value"), "1");
    EXPECT_EQ(properties.at("watcher"), std::to_string(camera.id));
    EXPECT_EQ(properties.at("hero"), "100");
    EXPECT_EQ(b.properties.at("toboMaxCoins"), "3");
}
