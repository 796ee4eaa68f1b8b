// Progress survives the game being killed at any moment: the rux program
// runs headless on the sample game through a scripted level completion or
// through the settings toggles, and is killed with SIGKILL at many moments.
// After each kill both databases of the documents folder must be sound and
// must hold everything the game committed before the kill.
//
// A kill moment is a state the run has reached, never a time: at once, once
// main has begun, once the game holds its progress database open, or "after
// frame N was drawn": the run writes a screenshot of frame N only, and the
// kill follows once that file appears. A headless run repeats exactly and
// commits within the frame that makes the change, so whatever the game
// committed in the first N frames is then on disk; the frames it may still
// run before the signal lands decide nothing the test checks.
#include "ProcessHelpers.h"
#include "shell/files/AtomicFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/format.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, std::string>;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";
std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// A small frame keeps the software renderer quick; the touch controls scale with it.
char const* const FrameSize = "480x320";

// How long a run may take to reach a state or to end: far beyond what a
// sanitizer build on a crowded machine needs, so that only a run that
// stopped making progress crosses it.
constexpr std::chrono::seconds Patience{240};

// When to kill a run: the state it must have reached first.
struct KillPoint {
    enum class After { Start, MainBegan, DatabaseOpen, Frame };
    After after = After::Start;
    int frame = 0; // with After::Frame: the frame that must have been drawn
};

KillPoint const AtOnce{KillPoint::After::Start};
KillPoint const OnceMainBegan{KillPoint::After::MainBegan};
KillPoint const OnceTheDatabaseIsOpen{KillPoint::After::DatabaseOpen};
KillPoint AfterFrame(int frame) { return {KillPoint::After::Frame, frame}; }

std::string Describe(KillPoint const& point)
{
    switch (point.after) {
    case KillPoint::After::Start:
        return "killed at once";
    case KillPoint::After::MainBegan:
        return "killed once main began";
    case KillPoint::After::DatabaseOpen:
        return "killed once the progress database was open";
    case KillPoint::After::Frame:
        break;
    }
    return "killed after frame " + std::to_string(point.frame);
}

// Opens a database the way the game does next time (SQLite rolls back what
// a killed writer left half done) and answers PRAGMA integrity_check.
std::string IntegrityOf(fs::path const& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string const error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return "cannot open: " + error;
    }
    std::string result;
    auto const collect = [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] != nullptr ? values[0] : "";
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA integrity_check;", collect, &result, &error) != SQLITE_OK) {
        result = std::string("integrity_check failed: ") + (error != nullptr ? error : "");
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return result;
}

// The persistent dictionary's committed pairs.
Rows DictionaryOf(fs::path const& documents)
{
    Rows rows;
    sqlite3* db = nullptr;
    fs::path const file = documents / "persistent-data.db";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        auto const collect = [](void* out, int, char** values, char**) {
            (*static_cast<Rows*>(out))[values[0]] = values[1] != nullptr ? values[1] : "";
            return 0;
        };
        sqlite3_exec(db, "SELECT key, value FROM persistent_dictionary;", collect, &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

class CrashSafeProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    std::string WriteScript(std::string const& name, std::string const& text) const
    {
        std::string const path = m_Temp.File(name);
        std::ofstream(path) << text;
        return path;
    }

    // Runs the game on the bundle with the script and kills it at the point.
    void RunAndKill(fs::path const& bundle, std::string const& script, KillPoint const& point)
    {
        std::string const shots = m_Temp.File("shots-" + std::to_string(++m_Runs));
        std::vector<std::string> arguments = {Rux,         "--headless",  "--size", FrameSize,
                                              "--bundle",  bundle.string(), "--documents", m_Documents.string(),
                                              "--script",  script};
        if (point.after == KillPoint::After::Frame) {
            arguments.insert(arguments.end(), {"--screenshot", shots + "@" + std::to_string(point.frame)});
        }
        fs::path const drawn = fs::path(shots) / (boost::format("frame-%06d.png") % point.frame).str();
        ShellTest::Child game(arguments, {}, m_Quiet.Get());
        ASSERT_TRUE(game.Started());
        auto const reached = [&] {
            switch (point.after) {
            case KillPoint::After::Start:
                return true;
            case KillPoint::After::MainBegan:
                return ShellTest::QuitHandlerInstalled(game.Pid());
            case KillPoint::After::DatabaseOpen:
                return ShellTest::HoldsOpen(game.Pid(), m_Documents / "persistent-data.db");
            case KillPoint::After::Frame:
                break;
            }
            return fs::exists(drawn);
        };
        // Polled without a pause before a frame, so that the kill lands as
        // close to the start-up state as it can.
        auto const poll = std::chrono::milliseconds(point.after == KillPoint::After::Frame ? 20 : 0);
        ASSERT_TRUE(ShellTest::WaitFor([&] { return reached() || !game.Running(); }, Patience, poll))
            << "the run neither reached the state nor ended: " << Describe(point);
        ASSERT_TRUE(reached()) << "the run ended before it was " << Describe(point);
        game.Signal(SIGKILL);
        EXPECT_EQ(game.Wait(Patience), 128 + SIGKILL) << "the run ended before the kill";
    }

    fs::path BundleWhereEveryLevelIs(std::string const& level) const
    {
        return ShellTest::BundleWhereEveryLevelIs(SampleBundle, m_Temp.Path() / ("only-" + level), level);
    }

    // Both databases pass the integrity check (a database the run had not
    // made yet is no fault).
    void ExpectSoundDatabases(std::string const& when) const
    {
        for (char const* name : {"persistent-data.db", "achievements-data.db"}) {
            fs::path const file = m_Documents / name;
            if (fs::exists(file)) {
                EXPECT_EQ(IntegrityOf(file), "ok") << name << ", " << when;
            }
        }
    }

    // A plain run on the folder the kills left starts and ends normally.
    void ExpectACleanRun(fs::path const& bundle)
    {
        ShellTest::Child game({Rux, "--headless", "--size", FrameSize, "--bundle", bundle.string(), "--documents",
                               m_Documents.string(), "--frames", "30"},
                              {}, m_Quiet.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(Patience), 0);
        ExpectSoundDatabases("after a clean run");
    }

    // The runs' own lines (sound off, the end of a run) are not the test's output.
    ShellTest::OutputTo const m_Quiet{"/dev/null"};
    TestSupport::TempDir m_Temp;
    fs::path const m_Documents = m_Temp.Path() / "documents";
    int m_Runs = 0;
};

// Holding right (the right half of the screen is the touch control), the
// hero crosses the first level onto its goal: the completion is committed
// in the frame that shows the results, and kept by every later kill.
TEST_F(CrashSafeProgressTest, ALevelCompletionCommittedBeforeAKillIsKeptByEveryLaterKill)
{
    fs::path const bundle = BundleWhereEveryLevelIs("w1-1");
    std::string const script = WriteScript("hold-right.txt", "0 pointer down 450 160\n");
    std::string const finished = "tobo-stats/1101/finished";
    // The run commits the completion while it draws this frame.
    constexpr int CompletionFrame = 991;
    std::vector<KillPoint> const points = {AtOnce,          OnceTheDatabaseIsOpen,       AfterFrame(1),
                                           AfterFrame(450), AfterFrame(984),             AfterFrame(CompletionFrame),
                                           AfterFrame(999), AtOnce,                      OnceTheDatabaseIsOpen,
                                           AfterFrame(1),   AfterFrame(300)};
    Rows completed;
    for (KillPoint const& point : points) {
        std::string const when = Describe(point);
        RunAndKill(bundle, script, point);
        ExpectSoundDatabases(when);
        Rows const rows = DictionaryOf(m_Documents);
        if (completed.empty() && point.frame >= CompletionFrame) {
            ASSERT_EQ(rows.count(finished), 1u) << when;
            EXPECT_EQ(rows.at(finished), "1") << when;
            completed = rows;
            continue;
        }
        // Every later run repeats the same level the same way: what the
        // completion committed stays as it was.
        for (auto const& [key, value] : completed) {
            EXPECT_EQ(rows.count(key) != 0 ? rows.at(key) : "<missing>", value) << key << ", " << when;
        }
    }
    ASSERT_FALSE(completed.empty());
    ExpectACleanRun(bundle);
    EXPECT_EQ(DictionaryOf(m_Documents).at(finished), "1");
}

// The settings toggles of the options screen commit each change as it is
// made. A bundle that starts on the options screen lets a script press the
// four toggles; each run flips every toggle it reaches, so a kill must
// leave each setting flipped when its press came before the kill and either
// way when it came after.
TEST_F(CrashSafeProgressTest, SettingsCommittedBeforeAKillAreKeptAndLaterOnesAreWhole)
{
    fs::path const bundle = BundleWhereEveryLevelIs("options");

    // Each toggle as the options screen lays it out (design 480x320, y up),
    // pressed on one frame and released on the next, which commits it.
    struct Toggle {
        char const* key;
        int x;
        int y;
        int pressFrame;
    };
    std::vector<Toggle> const toggles = {{"sound-volume", 120, 250, 20},
                                         {"developer-comments", 120, 190, 30},
                                         {"turbo-mode", 380, 130, 40},
                                         {"music-enabled", 440, 130, 50}};
    std::string text;
    for (Toggle const& toggle : toggles) {
        std::string const at = std::to_string(toggle.x) + " " + std::to_string(320 - toggle.y) + "\n";
        text += std::to_string(toggle.pressFrame) + " pointer down " + at;
        text += std::to_string(toggle.pressFrame + 1) + " pointer up " + at;
    }
    std::string const script = WriteScript("toggles.txt", text);
    // Off is a volume of 0 or a false flag; a key not stored yet is the default.
    auto const isOn = [](Rows const& rows, Toggle const& toggle) {
        bool const onByDefault = std::string(toggle.key) != "developer-comments" &&
                                 std::string(toggle.key) != "turbo-mode";
        auto const found = rows.find(toggle.key);
        if (found == rows.end()) {
            return onByDefault;
        }
        return std::string(toggle.key) == "sound-volume" ? std::stof(found->second) > 0.0f : found->second == "1";
    };

    std::vector<KillPoint> const points = {AtOnce,         OnceMainBegan,  OnceTheDatabaseIsOpen, AfterFrame(1),
                                           AfterFrame(21), AfterFrame(22), AfterFrame(32),        AfterFrame(35),
                                           AfterFrame(42), AfterFrame(52), AfterFrame(60),        AtOnce,
                                           AfterFrame(2),  AfterFrame(31), AfterFrame(53)};
    Rows before = DictionaryOf(m_Documents);
    for (KillPoint const& point : points) {
        std::string const when = Describe(point);
        RunAndKill(bundle, script, point);
        ExpectSoundDatabases(when);
        Rows const after = DictionaryOf(m_Documents);
        for (Toggle const& toggle : toggles) {
            // Released on pressFrame + 1, committed while the next frame is drawn.
            if (point.frame >= toggle.pressFrame + 2) {
                EXPECT_NE(isOn(after, toggle), isOn(before, toggle)) << toggle.key << ", " << when;
            }
        }
        before = after;
    }
    ExpectACleanRun(bundle);
}

// A writer killed mid-write (the game killed, its display lost, the power
// cut) leaves its temporary file beside the file it was replacing. The next
// start removes those of this machine's dead writers from every folder it
// writes, and leaves another machine's, in a folder shared with it, alone.
TEST_F(CrashSafeProgressTest, AStartRemovesTheTemporaryFilesKilledWritersLeftInItsFolders)
{
    fs::path const cloud = m_Temp.Path() / "cloud";
    fs::path const shots = m_Temp.Path() / "shots";
    std::vector<fs::path> const folders{m_Documents, m_Documents / "players", cloud, shots};
    // No process here has this id, above the kernel's largest.
    std::string const dead = ".rux-tmp-" + App::ThisHostInTemporaryNames() + "-99999999-0123456789abcdef-7";
    std::string const anothers = ".rux-tmp-another-machine-99999999-0123456789abcdef-7";
    for (fs::path const& folder : folders) {
        fs::create_directories(folder);
        std::ofstream(folder / dead) << "half a value";
        std::ofstream(folder / anothers) << "another machine's value, being written";
    }

    ShellTest::Child game({Rux, "--headless", "--size", FrameSize, "--documents", m_Documents.string(), "--cloud-dir",
                           cloud.string(), "--screenshot", shots.string() + "@10", "--frames", "10"},
                          {}, m_Quiet.Get());
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Wait(Patience), 0);
    for (fs::path const& folder : folders) {
        EXPECT_FALSE(fs::exists(folder / dead)) << folder;
        EXPECT_EQ(ShellTest::FileBytes(folder / anothers), "another machine's value, being written") << folder;
    }
}

} // namespace
