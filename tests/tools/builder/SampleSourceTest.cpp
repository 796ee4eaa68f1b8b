/*
 * Writes small media folders of JSON and grid text into a temporary directory, loads them with
 * LoadSampleGame and compares the resulting levels, properties and object records with values
 * worked out by hand. The loader turns names written as "@name" into ids, fills in what a level
 * leaves out, and numbers placed objects from a block that follows from the level's id. The files
 * must be on disk before the load, so each test writes first, loads once and then only reads the
 * returned SampleGame.
 */
#include "builder/Sample.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Makes the parent folders first, since an ofstream creates none. The unnamed stream closes at the
// end of its statement, so the text is on disk before a loader opens it.
void WriteText(std::filesystem::path const& path, std::string const& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Two levels in one world; the second places a named camera and a coin row
// whose behaviour properties refer to other things by name.
Builder::SampleGame LoadTwoLevels(TestSupport::TempDir const& dir)
{
    // World 3 lists a before b, which gives a its next level; b names its own, so the two chain in
    // a ring. Both kinds of reference occur here: "@a" stands for a level id and becomes "7".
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
    // The size of 48 by 16 over the template's 16 by 16 actlets makes a row of three coins.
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
    // Level a sets none of these four properties: the world's number, the place in its list
    // counted from 1, the id of the level after it and its key in "levels" fill them.
    EXPECT_EQ(a.at("toboWorld"), "3");
    EXPECT_EQ(a.at("toboLevel"), "1");
    EXPECT_EQ(a.at("nextLevel"), "8");
    EXPECT_EQ(a.at("name"), "a");
    EXPECT_EQ(b.at("toboWorld"), "9") << "the level's own value wins";
    EXPECT_EQ(b.at("toboLevel"), "2");
    // As the last of its world b has no follower, so this 7 can only come from its own "@a".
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
    // Level 8 numbers its objects from 8 * 10000 above the first id, in the order they are
    // written, so the camera gets the block's first id and the coins the next.
    EXPECT_EQ(camera.id, Builder::FirstObjectId + 8 * 10000);
    EXPECT_EQ(coins.id, camera.id + 1);
    EXPECT_EQ(coins.classId, 101u) << "the template id names the animation set";
    // Cell (0, 0) is the top left cell; the row of three coins is centred on it.
    EXPECT_FLOAT_EQ(coins.bounds[0], 16.0f - 24.0f);
    // Heights count upwards from the bottom of the grid. With two rows of 32 the top row spans 32
    // to 64, its centre is 48, and half a coin's height below that is 40.
    EXPECT_FLOAT_EQ(coins.bounds[1], 32.0f + 16.0f - 8.0f);
    EXPECT_FLOAT_EQ(coins.bounds[2], 16.0f + 24.0f);
    ASSERT_EQ(coins.behaviours.size(), 1u);
    auto const& properties = coins.behaviours[0].properties;
    // The template's "value" survives although the level gives properties for the same behaviour:
    // the two sets are merged by key.
    EXPECT_EQ(properties.at("value"), "1");
    // A name given to an object in the level yields that object's id, while "@hero" below names a
    // template and yields the template's id, 100.
    EXPECT_EQ(properties.at("watcher"), std::to_string(camera.id));
    EXPECT_EQ(properties.at("hero"), "100");
    EXPECT_EQ(b.properties.at("toboMaxCoins"), "3");
}

// Multiplying this id by 10000 would overflow 64 bits, so the block comes from the id's last five
// digits: 4412182657474862604 gives 62604, and 8 stays 8.
TEST(SampleSourceTest, ALevelIdTooLargeToMultiplyStillGivesItsObjectsIdsOfTheirOwnBlock)
{
    TestSupport::TempDir dir;
    WriteText(dir.Path() / "project.json", R"({
  "properties": {"startLevel": "@big"},
  "levels": {"big": {"id": 4412182657474862604}, "small": {"id": 8}},
  "templates": {"camera": {"id": 102, "type": "camera"}}
})");
    for (char const* level : {"big", "small"}) {
        WriteText(dir.Path() / "levels" / (std::string(level) + ".json"),
                  R"({"objects": [{"template": "camera", "at": [0, 0]}]})");
        WriteText(dir.Path() / "levels" / (std::string(level) + ".txt"), "..\n##\n");
    }
    Builder::SampleGame const game = Builder::LoadSampleGame(dir.Path().string());
    ASSERT_EQ(game.levels.size(), 2u);
    for (Builder::LevelSource const& level : game.levels) {
        std::uint64_t const block = level.name == "big" ? 62604 : 8;
        ASSERT_EQ(level.objects.size(), 1u);
        EXPECT_EQ(level.objects[0].record.id, Builder::FirstObjectId + block * 10000) << level.name;
    }
}

TEST(SampleSourceTest, AGroupPlacesItsObjectsInEachLevelWithTheNamesOfThatLevel)
{
    TestSupport::TempDir dir;
    // The group "screens" includes "eye", so one entry in a level expands to a camera and then a
    // watcher. The watcher's template points at "@camera", the template id 102, and the placement
    // overrides that with "@eye".
    WriteText(dir.Path() / "project.json", R"({
  "properties": {"startLevel": "@a"},
  "levels": {"a": {"id": 7}, "b": {"id": 8}},
  "templates": {
    "camera": {"id": 102, "type": "camera"},
    "watcher": {"id": 103, "type": "box", "behaviours": [{"class": "Watch", "properties": {"eye": "@camera"}}]}
  },
  "groups": {
    "eye": [{"template": "camera", "name": "eye", "at": [1, 2]}],
    "screens": [{"group": "eye"},
                {"template": "watcher", "at": [3, 4], "behaviourProperties": {"Watch": {"eye": "@eye"}}}]
  }
})");
    WriteText(dir.Path() / "levels/a.json", R"({"objects": [{"group": "screens"}]})");
    WriteText(dir.Path() / "levels/b.json", R"({"objects": [
  {"template": "camera", "at": [0, 0]}, {"group": "screens"}, {"template": "camera", "at": [9, 9]}
]})");
    for (char const* level : {"a", "b"}) {
        WriteText(dir.Path() / "levels" / (std::string(level) + ".txt"), "..\n##\n");
    }
    Builder::SampleGame const game = Builder::LoadSampleGame(dir.Path().string());
    ASSERT_EQ(game.levels.size(), 2u);
    for (Builder::LevelSource const& level : game.levels) {
        // In level b the group's objects stand between the level's own, in the order written.
        std::size_t const first = level.name == "b" ? 1 : 0;
        // Level a holds just the two objects of the group; b holds its own camera, those two, and
        // another camera.
        ASSERT_EQ(level.objects.size(), first == 1 ? 4u : 2u) << level.name;
        auto const& eye = level.objects[first].record;
        auto const& watcher = level.objects[first + 1].record;
        EXPECT_EQ(eye.id, Builder::FirstObjectId + level.id * 10000 + first) << level.name;
        // The camera is placed by its centre and reaches 16 to each side, so x = 1 puts its left
        // edge at -15.
        EXPECT_FLOAT_EQ(eye.bounds[0] + 16.0f, 1.0f);
        EXPECT_EQ(watcher.classId, 103u);
        EXPECT_EQ(watcher.behaviours.at(0).properties.at("eye"), std::to_string(eye.id))
            << level.name << ": \"@eye\" is the level's own camera of the group";
    }
    // The camera written after the group comes last, at x = 9, so the group's objects push it back
    // and do not replace it.
    EXPECT_FLOAT_EQ(game.levels[1].objects[3].record.bounds[0] + 16.0f, 9.0f);
}
