// The sample game played as a player plays it, by the real rux program
// headless: from a fresh documents folder and the intro, through the title,
// the map and the level selects, finishing every level with its winning
// script (tests/sample/runs/). Headless runs repeat exactly, so each script
// lands on the frames it was written for.
#include "shell/ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "support/DatabaseRows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string const RunsDir = RUX_SOURCE_DIR "/tests/sample/runs/";

// An input script put together from timed events and level scripts.
class ScriptBuilder {
public:
    void Event(int frame, std::string const& event) { m_Text << frame << ' ' << event << '\n'; }
    // A key pressed for two frames.
    void Press(int frame, char const* key)
    {
        Event(frame, std::string("key ") + key + " down");
        Event(frame + 2, std::string("key ") + key + " up");
    }
    // Appends the level's winning script from `frame` on (its frame 0 is the
    // accept press that opens the level); returns the frame of its last
    // line, by which the results screen has its Continue button focused.
    int Level(int frame, std::string const& level)
    {
        std::ifstream in(RunsDir + level + ".txt");
        EXPECT_TRUE(in) << "no winning script for " << level;
        std::string line;
        int last = frame;
        while (std::getline(in, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream fields(line);
            int at = 0;
            std::string rest;
            if (fields >> at && std::getline(fields, rest)) {
                last = frame + at;
                m_Text << last << rest << '\n';
            }
        }
        return last;
    }
    void Write(std::string const& path) const { std::ofstream(path) << m_Text.str(); }

private:
    std::ostringstream m_Text;
};

// The start every run shares: the intro skipped, the title's play button, the
// map moved `mapRights` places to the right and accepted, the level select
// moved `selectRights` places. Returns the frame at which the focused level
// button may be accepted.
int OpenLevelSelect(ScriptBuilder& script, int mapRights, int selectRights)
{
    script.Press(5, "spc");
    script.Press(70, "x");
    for (int i = 0; i < mapRights; ++i) {
        script.Press(110 + 20 * i, "rght");
    }
    if (selectRights < 0) {
        return 160; // the map's button opens the level itself
    }
    script.Press(160, "x");
    for (int i = 0; i < selectRights; ++i) {
        script.Press(240 + 20 * i, "rght");
    }
    return 250 + 20 * selectRights;
}

bool SampleBuilt()
{
    return fs::exists(RUX_BINARY_DIR "/bundle/Media/project.pgame") && fs::exists(RUX_BINARY_DIR "/src/rux");
}

// Runs the program headless on the sample; the exit status.
int RunGame(std::string const& script, std::string const& documents, int frames, std::string const& shots = "",
            int every = 10)
{
    std::vector<std::string> argv{RUX_BINARY_DIR "/src/rux", "--headless", "--frames", std::to_string(frames),
                                  "--script", script, "--documents", documents};
    if (!shots.empty()) {
        argv.insert(argv.end(), {"--screenshot", shots + "@" + std::to_string(every)});
    }
    ShellTest::OutputTo quiet(documents + "-output.txt");
    ShellTest::Child game(argv, {}, quiet.Get());
    if (!game.Started()) {
        return -1;
    }
    return game.Wait(std::chrono::seconds(1800));
}

// Each winning script alone: the level is opened from its level select (the
// arena from its map button) in a documents folder holding just what opens
// it, and the script finishes it.
struct WinningRun {
    char const* level;
    int mapRights;    // the button's place on the map after world 1's
    int selectRights; // the level's place in its world after the first; -1: the map button opens it
    std::vector<std::string> opened; // keys set in the documents folder beforehand
    std::string finished;            // a key set once the level is finished, or an
                                     // achievement ("achievement:NAME") reported then
};

// Whether the documents folder shows `what` (as WinningRun::finished).
bool Shows(std::string const& documents, std::string const& what)
{
    std::string const prefix = "achievement:";
    if (what.rfind(prefix, 0) == 0) {
        for (std::string const& row :
             TestSupport::Rows(documents + "/achievements-data.db", "SELECT name, state FROM achievements")) {
            if (row.rfind(what.substr(prefix.size()) + ":", 0) == 0) {
                return true;
            }
        }
        return false;
    }
    App::PersistentData progress(documents);
    return progress.GetBool(what, false);
}

void PrintTo(WinningRun const& run, std::ostream* out) { *out << run.level; }

std::string Stats(char const* id, char const* what) { return std::string("tobo-stats/") + id + "/" + what; }

class WinningRunTest : public testing::TestWithParam<WinningRun> {};

TEST_P(WinningRunTest, TheLevelsWinningScriptFinishesItFromItsStart)
{
    if (!SampleBuilt()) {
        GTEST_SKIP() << "the sample game is not built into " RUX_BINARY_DIR ": nothing to run";
    }
    WinningRun const& run = GetParam();
    TestSupport::TempDir temp;
    std::string const documents = temp.File("docs");
    fs::create_directories(documents);
    {
        App::PersistentData progress(documents);
        for (std::string const& key : run.opened) {
            progress.SetBool(key, true, App::OnConflict::BoolOr, true);
        }
        progress.Commit();
    }
    ScriptBuilder script;
    int const end = script.Level(OpenLevelSelect(script, run.mapRights, run.selectRights), run.level);
    std::string const path = temp.File("script.txt");
    script.Write(path);
    ASSERT_EQ(RunGame(path, documents, end + 10), 0);
    EXPECT_TRUE(Shows(documents, run.finished)) << run.level << " was not finished by its winning script";
}

INSTANTIATE_TEST_SUITE_P(
    EveryGameLevel, WinningRunTest,
    testing::Values(WinningRun{"w1-1", 0, 0, {}, Stats("1101", "finished")},
                    WinningRun{"w1-2", 0, 1, {Stats("1102", "unlocked")}, Stats("1102", "finished")},
                    WinningRun{"w1-3", 0, 2, {Stats("1102", "unlocked"), Stats("4412182657474862604", "unlocked")},
                               Stats("4412182657474862604", "finished")},
                    WinningRun{"w2-1", 1, 0, {Stats("1201", "unlocked")}, Stats("1201", "finished")},
                    WinningRun{"w2-2", 1, 1, {Stats("1202", "unlocked")}, Stats("1202", "finished")},
                    WinningRun{"w2-3", 1, 2, {Stats("1203", "unlocked")}, Stats("1203", "finished")},
                    // Finishing 1-3 opens the arena; beating its boss plays the ending.
                    WinningRun{"w2-4", 2, -1, {Stats("4412182657474862604", "finished")}, "achievement:bossbeat"}),
    [](testing::TestParamInfo<WinningRun> const& info) {
        std::string name = info.param.level;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// The warp hidden at the end of Danger Den (2-3) leads into the endless
// climb, which never ends: its own run, from 2-3's level select.
TEST(SamplePlayThroughTest, DangerDensHiddenWarpLeadsIntoTheEndlessClimb)
{
    if (!SampleBuilt()) {
        GTEST_SKIP() << "the sample game is not built into " RUX_BINARY_DIR ": nothing to run";
    }
    TestSupport::TempDir temp;
    std::string const documents = temp.File("docs");
    fs::create_directories(documents);
    {
        App::PersistentData progress(documents);
        for (char const* id : {"1201", "1202", "1203"}) {
            progress.SetBool(Stats(id, "unlocked"), true, App::OnConflict::BoolOr, true);
        }
        progress.Commit();
    }
    ScriptBuilder script;
    int const start = OpenLevelSelect(script, 1, 2);
    int const end = script.Level(start, "w2-3-warp");
    std::string const path = temp.File("warp.txt");
    script.Write(path);
    std::string const shots = temp.File("shots");
    ASSERT_EQ(RunGame(path, documents, end, shots, 10), 0);
    // Danger Den's evening sky, then the climb's blue one.
    auto const den = ShellTest::ColourAt(shots, start / 10 * 10 + 300, 480, 40);
    auto const climb = ShellTest::ColourAt(shots, end / 10 * 10, 480, 40);
    EXPECT_GT(den[0], den[2] + 60) << den[0] << "," << den[1] << "," << den[2];
    EXPECT_GT(climb[2], climb[0] + 60) << climb[0] << "," << climb[1] << "," << climb[2];
    EXPECT_FALSE(Shows(documents, Stats("1203", "finished"))) << "the warp is not the level's exit";
}

// Whether the focused button in the middle of the map, at (480, 290) of a
// 960 x 640 frame, is drawn open (blue), not locked (grey).
bool ShowsAnOpenButton(fs::path const& shots, int frame)
{
    auto const colour = ShellTest::ColourAt(shots, frame, 480, 290);
    return colour[2] > colour[0] + 60;
}

// The whole game from a fresh documents folder and the intro: world 1 level
// after level, each opened from the results screen of the one before; 1-3's
// Continue plays the cutscene and starts 2-1, whose pause menu leads to world
// 2's level select, where 2-1 is played, then 2-2 and 2-3, each from the
// Continue of the one before; 2-3's Continue starts the arena, whose pause
// menu leads back to the map, whose ARENA opens the boss level again; beating
// him plays the ending and the end screen. (The warp in 2-3 is not taken.) Under the sanitizers, which run the program several times
// slower, the run ends after world 1.
TEST(SamplePlayThroughTest, AFreshGameIsPlayedFromTheIntroToTheEndScreen)
{
    if (!SampleBuilt()) {
        GTEST_SKIP() << "the sample game is not built into " RUX_BINARY_DIR ": nothing to run";
    }
#ifdef RUX_SANITIZED
    bool const whole = false;
#else
    bool const whole = true;
#endif
    TestSupport::TempDir temp;
    std::string const documents = temp.File("docs");
    fs::path const shots = fs::path(RUX_BINARY_DIR) / "sample-play-through";
    fs::remove_all(shots);
    ScriptBuilder script;
    int frame = OpenLevelSelect(script, 0, 0);
    for (char const* level : {"w1-1", "w1-2", "w1-3"}) {
        // Accept on the level select's first level, then on each Continue.
        frame = script.Level(frame, level) + 10;
    }
    int const world1End = frame;
    script.Press(frame, "x"); // 1-3's Continue: the cutscene, then 2-1
    // 2-1 under way: pause, down from resume over restart to LEVELS, accept.
    script.Press(frame + 320, "s");
    script.Press(frame + 360, "down");
    script.Press(frame + 375, "down");
    script.Press(frame + 400, "x");
    int const world2Select = frame + 480;
    frame = script.Level(world2Select, "w2-1") + 10;
    frame = script.Level(frame, "w2-2") + 10; // opened by 2-1's Continue
    frame = script.Level(frame, "w2-3") + 10; // opened by 2-2's Continue
    script.Press(frame, "x");                 // 2-3's Continue: the arena
    // The arena under way: pause, LEVELS (world 2's select), back to the map.
    script.Press(frame + 320, "s");
    script.Press(frame + 360, "down");
    script.Press(frame + 375, "down");
    script.Press(frame + 400, "x");
    script.Press(frame + 520, "esc");
    int const mapOnWorld2 = frame + 620;
    script.Press(frame + 650, "rght");
    int const mapOnArena = frame + 690;
    frame = script.Level(frame + 700, "w2-4");
    int const endScreen = frame + 200;
    std::string const path = temp.File("play.txt");
    script.Write(path);
    ASSERT_EQ(RunGame(path, documents, whole ? endScreen + 10 : world1End, shots.string(), 10), 0);

    for (std::string const level : {"1101", "1102", "4412182657474862604"}) {
        EXPECT_TRUE(Shows(documents, "tobo-stats/" + level + "/finished")) << "level " << level;
    }
    if (!whole) {
        return;
    }
    EXPECT_TRUE(Shows(documents, "tobo-stats/1201/finished")) << "2-1";
    EXPECT_TRUE(Shows(documents, "tobo-stats/1202/finished")) << "2-2";
    EXPECT_TRUE(Shows(documents, "tobo-stats/1203/finished")) << "2-3";
    auto const round = [](int at) { return at / 10 * 10; };
    // After world 1, the map shows world 2 and the arena open.
    EXPECT_TRUE(ShowsAnOpenButton(shots, round(mapOnWorld2))) << "world 2 on the map";
    EXPECT_TRUE(ShowsAnOpenButton(shots, round(mapOnArena))) << "the arena on the map";
    EXPECT_NE(ShellTest::FileBytes(ShellTest::FramePath(shots, round(mapOnWorld2))),
              ShellTest::FileBytes(ShellTest::FramePath(shots, round(mapOnArena))))
        << "the map's focus moved on from world 2 to the arena";
    // The boss was beaten, which finishes the arena, and the ending played to its end.
    EXPECT_TRUE(Shows(documents, "tobo-stats/161899780601/finished")) << "the arena";
    EXPECT_TRUE(Shows(documents, "achievement:bossbeat"));
    EXPECT_TRUE(Shows(documents, "achievement:credits"));
    // The end screen: its light sky, where the ending was night.
    auto const sky = ShellTest::ColourAt(shots, round(endScreen), 480, 120);
    EXPECT_GT(sky[2], 200) << sky[0] << "," << sky[1] << "," << sky[2];
    EXPECT_GT(sky[1], 150) << sky[0] << "," << sky[1] << "," << sky[2];
}

} // namespace
