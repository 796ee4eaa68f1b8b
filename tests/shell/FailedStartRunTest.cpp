// A game folder the game cannot start from: the real program says why and
// ends with exit status 1 instead of running on with nothing to show.
#include "ProcessHelpers.h"
#include "support/FileModes.h"
#include "support/TempDir.h"

#include "assetwriter/StreamWriter.h"

#include <fcntl.h>
#include <sched.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string const SampleBundle = std::string(RUX_BINARY_DIR) + "/bundle";

void Truncate(fs::path const& file)
{
    std::string const bytes = ShellTest::FileBytes(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
}

TEST(FailedStartRunTest, AMissingOrDamagedProjectStartLevelOrTitleEndsTheRunWithStatusOneAfterOneMessage)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        std::function<void(fs::path const& bundle)> damage;
        char const* message;
    };
    Case const cases[] = {
        {"no project", [](fs::path const& bundle) { fs::remove(bundle / "Media/project.pgame"); },
         "Error: The game's data could not be loaded."},
        {"damaged project", [](fs::path const& bundle) { Truncate(bundle / "Media/project.pgame"); },
         "Error: The game's data could not be loaded."},
        {"damaged start level", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/intro.plevel"); },
         "Error: Failed to load level. Level file"},
        // The intro goes on to the title by itself: falling back to it would loop.
        {"damaged title after the intro", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/title.plevel"); },
         "Error: Failed to load level. Level file"},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        fs::path const bundle = dir.Path() / "bundle";
        fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
        c.damage(bundle);
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--bundle", bundle.string(),
                               "--documents", dir.File("docs"), "--frames", "100000"},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << c.name;
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_THAT(printed, testing::HasSubstr(c.message)) << c.name;
        EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << c.name << ": one message\n" << printed;
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
    }
}

// Runs the program to its end with its output in the file; its exit status,
// or -1 when it did not end in time. Bound by file modes when asked, even as
// root, whom they do not stop otherwise: a file made unreadable must then be
// unreadable to the game.
int RunRux(std::vector<std::string> const& arguments, std::string const& output, bool obeyFileModes)
{
    std::vector<std::string> argv = {std::string(RUX_BINARY_DIR) + "/src/rux"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (!obeyFileModes) {
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game(argv, {}, toFile.Get());
        EXPECT_TRUE(game.Started());
        return game.Wait(std::chrono::seconds(120));
    }
    return ShellTest::RunForked(
        argv, std::nullopt,
        [&output] {
            int const out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) {
                ::_exit(126);
            }
            if (!TestSupport::ObeyFileModes()) {
                static char const refused[] = "file modes cannot be made to hold for the game\n";
                ssize_t const ignored = ::write(STDOUT_FILENO, refused, sizeof refused - 1);
                (void)ignored;
                ::_exit(126);
            }
        },
        std::chrono::seconds(120));
}

// What the run printed with the case's damage done to a copy of the sample;
// the run must end with status 1.
std::string RunDamaged(TestSupport::TempDir const& dir, std::function<void(fs::path const& bundle)> const& damage,
                       char const* name, bool obeyFileModes = false)
{
    fs::path const bundle = dir.Path() / "bundle";
    fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
    damage(bundle);
    std::string const output = dir.File("output.txt");
    EXPECT_EQ(RunRux({"--headless", "--bundle", bundle.string(), "--documents", dir.File("docs"), "--frames", "3000"},
                     output, obeyFileModes),
              1)
        << name;
    return ShellTest::FileBytes(output);
}

// A run of one frame meets the start's failure in that frame, and the frame
// limit ends the game thread while the failure is on its way to the main
// thread: the run fails all the same, saying why. Each case runs a few times,
// since the two threads' timing decides which comes first.
TEST(FailedStartRunTest, AStartThatFailsInARunsOnlyFrameEndsTheRunWithStatusOneAndTheReason)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        std::function<void(fs::path const& bundle)> damage;
        char const* reason;
    };
    Case const cases[] = {
        {"damaged start level", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/intro.plevel"); },
         "Error: Failed to load level. Level file \""},
        // The title draws text in its first frame: made the start level, it
        // needs its fonts at once.
        {"damaged fonts of the start level",
         [](fs::path const& bundle) {
             fs::copy_file(bundle / "Media/Levels/title.plevel", bundle / "Media/Levels/intro.plevel",
                           fs::copy_options::overwrite_existing);
             for (auto const& font : fs::directory_iterator(bundle / "Media/Font")) {
                 Truncate(font.path());
             }
         },
         "Error: The game's data could not be loaded. Font \""},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        fs::path const bundle = dir.Path() / "bundle";
        fs::copy(SampleBundle, bundle, fs::copy_options::recursive);
        c.damage(bundle);
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            std::string const output = dir.File("output.txt");
            EXPECT_EQ(RunRux({"--headless", "--bundle", bundle.string(), "--documents", dir.File("docs"), "--frames",
                              "1"},
                             output, false),
                      1);
            std::string const printed = ShellTest::FileBytes(output);
            EXPECT_THAT(printed, testing::HasSubstr(c.reason)) << printed;
            EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << "one reason\n" << printed;
            EXPECT_THAT(ShellTest::LastLine(printed), testing::HasSubstr(" (exit status 1); "))
                << printed;
        }
    }
}

void WriteText(fs::path const& file)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "This is a text, not a file of the game.\n";
}

// A picture where the file should be: a 1x1 PNG.
void WritePng(fs::path const& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    std::uint8_t const pixel[4] = {255, 0, 0, 255};
    ASSERT_NE(png_image_write_to_file(&image, file.c_str(), 0, pixel, 0, nullptr), 0);
}

void Empty(fs::path const& file) { std::ofstream(file, std::ios::binary | std::ios::trunc); }

// Unreadable to the game, which is then bound by file modes even as root.
void Unreadable(fs::path const& file) { fs::permissions(file, fs::perms::none); }

// The gzip asset's stream with the 32-bit value at the offset set, written
// back compressed.
void SetUInt32InGzip(fs::path const& file, std::size_t offset, std::uint32_t value)
{
    gzFile in = gzopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    gzclose(in);
    ASSERT_GE(bytes.size(), offset + 4);
    for (int i = 0; i < 4; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    }
    AssetWriter::StreamWriter stream;
    stream.WriteBytes(bytes.data(), bytes.size());
    stream.SaveGzip(file.string());
}

// The message (the terminal line and the error box alike) names the file at
// fault, and that file alone, and says why in words: a cut file ends early, a
// fifo is not a regular file, a missing file is missing, an unreadable one
// cannot be read, a file of another kind is not a file of its kind; none of
// these is corrupt data, as a value no level can have is. A font or an
// animation set is blamed, not the level that needs it; a length out of
// bounds is said in words; the message ends in one full stop. The reason is
// told once: the file is named in no other line.
TEST(FailedStartRunTest, TheMessageOfAFailedStartNamesTheFileAndSaysWhy)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    using Damage = std::function<void(fs::path const& file)>;
    struct Case {
        char const* name;
        char const* file; // under the bundle, damaged
        Damage damage;
        std::string message; // the file's quoted path goes at the bar
        bool unreadable = false;
    };
    auto const remove = [](fs::path const& file) { fs::remove(file); };
    std::string const gameData = "Error: The game's data could not be loaded. ";
    std::string const projectFailure = gameData + "Project file |: ";
    std::string const levelFailure = "Error: Failed to load level. Level file | could not be loaded: ";
    std::string const setFailure = gameData + "Animation set | could not be loaded: ";
    std::string const fontFailure = gameData + "Font | could not be loaded: ";
    std::string const cannotBeRead = "the file cannot be read (permission denied).\n";
    std::string const reinstall =
        " Install the game again, or start it with --bundle DIR naming the folder that holds its Media/.\n";
    // The start level is the intro, the title follows it; the title's input
    // helper needs the animation set 100003, and its text the bold face.
    char const* const project = "Media/project.pgame";
    char const* const intro = "Media/Levels/intro.plevel";
    char const* const title = "Media/Levels/title.plevel";
    char const* const set = "Media/Anims/100003.panims";
    char const* const font = "Media/Font/VeraBd.ttf";
    // The set's first texture: the set's identifier (16 bytes), the texture
    // count, the texture's identifier and nine 32-bit header fields, then the
    // length of its first level.
    std::size_t const firstLevelLength = 16 + 4 + 16 + 9 * 4;
    std::vector<Case> const cases = {
        {"a cut project", project, Truncate, projectFailure + "the file ends early." + reinstall},
        {"no Media folder", project, [](fs::path const& file) { fs::remove_all(file.parent_path()); },
         projectFailure + "the file is missing." + reinstall},
        {"a text for the project", project, WriteText, projectFailure + "it is not a project file." + reinstall},
        {"a picture for the project", project, WritePng, projectFailure + "it is not a project file." + reinstall},
        {"an unreadable project", project, Unreadable,
         projectFailure + cannotBeRead.substr(0, cannotBeRead.size() - 1) +
             " Its owner or root can make it readable to this user, or start it with --bundle DIR naming the folder "
             "that holds its Media/.\n",
         true},
        {"a cut start level", intro, Truncate, levelFailure + "the file ends early.\n"},
        // The level's width (after its 16-byte identifier) is no number.
        {"a start level of no size", intro, [](fs::path const& file) { SetUInt32InGzip(file, 16, 0x7FC00000u); },
         "Error: Failed to load level due to corrupt data. Level file | could not be loaded: level size nan x "},
        {"a fifo for the start level", intro,
         [](fs::path const& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
         },
         "Error: Failed to load level: | is not a regular file.\n"},
        {"no title level", title, remove, levelFailure + "the file is missing.\n"},
        {"an unreadable title level", title, Unreadable, levelFailure + cannotBeRead, true},
        {"a text for the title level", title, WriteText, levelFailure + "it is not a level file.\n"},
        {"a picture for the title level", title, WritePng, levelFailure + "it is not a level file.\n"},
        {"no animation set", set, remove, setFailure + "the file is missing.\n"},
        {"an unreadable animation set", set, Unreadable, setFailure + cannotBeRead, true},
        {"a text for an animation set", set, WriteText, setFailure + "it is not an animation set file.\n"},
        {"a picture for an animation set", set, WritePng, setFailure + "it is not an animation set file.\n"},
        {"a texture level's length out of bounds", set,
         [=](fs::path const& file) { SetUInt32InGzip(file, firstLevelLength, 0xFFFFFFFFu); },
         setFailure + "a length in it is out of bounds (4294967295 bytes, where at most 67108864 may be).\n"},
        {"no font", font, remove, fontFailure + "the file is missing.\n"},
        {"an unreadable font", font, Unreadable, fontFailure + cannotBeRead, true},
        {"an empty font", font, Empty, fontFailure + "the file is empty.\n"},
        {"a cut font", font, Truncate, fontFailure + "it is a damaged TrueType font.\n"},
        {"a text for the font", font, WriteText, fontFailure + "it is not a TrueType font.\n"},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        fs::path const file = dir.Path() / "bundle" / c.file;
        std::string const printed = RunDamaged(
            dir, [&c, &file](fs::path const&) { c.damage(file); }, c.name, c.unreadable);
        std::string message = c.message;
        message.replace(message.find('|'), 1, "\"" + file.string() + "\"");
        EXPECT_THAT(printed, testing::HasSubstr(message)) << c.name << "\n" << printed;
        // The message names the file at fault and no other.
        std::size_t const at = printed.find("Error: ");
        std::string const line = at == std::string::npos ? "" : printed.substr(at, printed.find('\n', at) - at);
        std::string const bundle = (dir.Path() / "bundle").string();
        EXPECT_EQ(line.find(bundle), line.rfind(bundle)) << c.name << ": " << line;
        EXPECT_EQ(printed.find(file.string()), printed.rfind(file.string())) << c.name << ": told twice\n" << printed;
        EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << c.name << ": one message\n" << printed;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("Exception"))) << c.name;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("failed opening file"))) << c.name;
    }
}

// An animation set that cannot be read ends the run alike wherever it is
// needed: by the input helper every menu screen makes while it runs (without
// it the title shows no focus frame), or by a level's own object. Status 1,
// and the set's file is named in one line, as the set's fault: the level
// that needs it is not blamed.
TEST(FailedStartRunTest, ADamagedAnimationSetOfAScreenOrALevelEndsTheRunNamingItsFileOnce)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    struct Case {
        char const* name;
        char const* set;     // under Media/Anims/, cut
        char const* startOn; // copied over the start level, or none
    };
    Case const cases[] = {
        {"the title's input helper", "100003.panims", ""},
        {"the hero of the first level", "100009.panims", "w1-1"},
    };
    for (Case const& c : cases) {
        TestSupport::TempDir dir;
        std::string const printed = RunDamaged(
            dir,
            [&c](fs::path const& bundle) {
                Truncate(bundle / "Media/Anims" / c.set);
                if (*c.startOn != '\0') {
                    fs::copy_file(bundle / "Media/Levels" / (std::string(c.startOn) + ".plevel"),
                                  bundle / "Media/Levels/intro.plevel", fs::copy_options::overwrite_existing);
                }
            },
            c.name);
        std::string const set = (dir.Path() / "bundle/Media/Anims" / c.set).string();
        EXPECT_THAT(printed, testing::HasSubstr("Error: The game's data could not be loaded. Animation set \"" + set +
                                                "\" could not be loaded: the file ends early.\n"))
            << c.name << "\n" << printed;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("Level file"))) << c.name << "\n" << printed;
        EXPECT_EQ(printed.find(set), printed.rfind(set)) << c.name << ": named more than once\n" << printed;
        EXPECT_EQ(printed.find("Error: "), printed.rfind("Error: ")) << c.name << ": one message\n" << printed;
        EXPECT_THAT(printed, testing::HasSubstr("(exit status 1)")) << c.name;
    }
}

// The progress database is the player's, not the game's data: its faults are
// told as its own, with the folder, and the file is kept.
TEST(FailedStartRunTest, AProgressDatabaseThatCannotBeUsedIsNamedAndNotTakenForTheGamesData)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    std::string const docs = dir.File("docs");
    std::string const file = docs + "/persistent-data.db";
    fs::create_directories(docs);
    auto const run = [&](char const* name) {
        std::string const output = dir.File(std::string(name) + ".txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--headless", "--documents", docs, "--frames",
                               "100000"},
                              {}, toFile.Get());
        EXPECT_TRUE(game.Started());
        EXPECT_EQ(game.Wait(std::chrono::seconds(120)), 1) << name;
        return ShellTest::FileBytes(output);
    };

    std::ofstream(file, std::ios::binary) << std::string(5000, '\x9c');
    std::string const damaged = run("damaged");
    EXPECT_THAT(damaged, testing::HasSubstr("Error: The save file \"" + file + "\" is damaged (file is not a database). "
                                            "The game leaves it as it is: to start with fresh progress, move it out of "
                                            "\"" + docs + "\""));
    EXPECT_THAT(damaged, testing::Not(testing::HasSubstr("project.pgame")));
    EXPECT_EQ(ShellTest::FileBytes(file), std::string(5000, '\x9c'));

    // Another game holds the progress database, as a running game does.
    fs::remove(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(a); BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THAT(run("locked"), testing::HasSubstr("Error: Another game is using \"" + docs + "\": its save file \"" +
                                                  file + "\" is locked."));
    sqlite3_close(other);
}

} // namespace

namespace {

std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// A new progress database in the folder with one setting in it, as a game
// that ran before leaves it.
void MakeProgressFile(fs::path const& docs)
{
    fs::create_directories(docs);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((docs / "persistent-data.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE persistent_dictionary(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                           "onColflict INT DEFAULT 0, pending INT DEFAULT 1);"
                           "INSERT INTO persistent_dictionary VALUES ('sound-volume', '0.5', 0, 0);"
                           "PRAGMA user_version = 3;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A tiny disk of its own mounted on the folder while it lives, in a mount
// namespace of this process's own, so that no other process sees it. Needs
// the right to mount (root's): Mounted() says whether it could.
class TinyDisk {
public:
    explicit TinyDisk(fs::path folder) : m_Folder(std::move(folder))
    {
        fs::create_directories(m_Folder);
        m_Mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount("tmpfs", m_Folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~TinyDisk()
    {
        if (m_Mounted) {
            ::umount2(m_Folder.c_str(), MNT_DETACH);
        }
    }
    TinyDisk(TinyDisk const&) = delete;
    TinyDisk& operator=(TinyDisk const&) = delete;

    bool Mounted() const { return m_Mounted; }

    // Takes all the space that is left.
    void Fill() const
    {
        std::ofstream filler(m_Folder / "filler", std::ios::binary);
        std::string const block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    fs::path m_Folder;
    bool m_Mounted = false;
};

} // namespace

// A full disk at start. At the first, where the game makes its save file,
// nothing could be saved and nothing played was lost: the message and the
// closing line say so, and claim no loss. After earlier saves, where the
// game must write to its save file before the first frame (it marks what it
// sends to the cloud): the message names the file, says the disk is full,
// what became of the progress and what to do, as the other save-file
// messages do, in the terminal and in the box.
TEST(FailedStartRunTest, AFullDiskAtStartNamesTheSaveFileTheReasonAndWhatToDo)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    fs::path const docs = dir.Path() / "docs";
    TinyDisk const disk(docs);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "no right to mount a tiny disk here (root's is needed): no full disk to start on";
    }
    std::string const output = dir.File("output.txt");
    std::string const file = (docs / "persistent-data.db").string();
    disk.Fill();
    EXPECT_EQ(RunRux({"--headless", "--documents", docs.string(), "--frames", "300"}, output, false), 1);
    std::string const first = ShellTest::FileBytes(output);
    EXPECT_THAT(first, testing::HasSubstr("Error: The disk that holds \"" + docs.string() +
                                          "\" is full, so the game could not make its save file \"" + file +
                                          "\": nothing could be saved, so no progress is being kept. Free some "
                                          "space, then start the game again.\n"))
        << first;
    EXPECT_THAT(first, testing::Not(testing::HasSubstr("lost"))) << first;
    EXPECT_THAT(ShellTest::LastLine(first),
                testing::EndsWith("(exit status 1); progress not kept: nothing could be saved in " + file +
                                  ": the disk is full."));
    fs::remove(docs / "filler");

    // A first run makes the save files; a setting is then stored, as a
    // player's choice would be, which the next start marks as sent.
    ASSERT_EQ(RunRux({"--headless", "--documents", docs.string(), "--frames", "30"}, output, false), 0)
        << ShellTest::FileBytes(output);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((docs / "persistent-data.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO persistent_dictionary VALUES ('sound-volume', '0.5', 0, 1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    disk.Fill();
    EXPECT_EQ(RunRux({"--headless", "--documents", docs.string(), "--frames", "300"}, output, false), 1);
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_THAT(printed, testing::HasSubstr("Error: The disk that holds \"" + docs.string() +
                                            "\" is full, so the game could not save its progress in \"" + file +
                                            "\": what was saved before is kept in the file, and anything played "
                                            "since the last save is lost. Free some space, then start the game again "
                                            "to go on from there.\n"))
        << printed;
    EXPECT_THAT(printed, testing::Not(testing::HasSubstr("could not be started"))) << printed;
}

// The save file removed, or another put in its place, while the game runs:
// the next save says so and what became of the progress, never that the
// database is read-only; the run ends with status 1, its last line says the
// progress was not kept, and a file put there is left as it was.
//
// The file is changed once the game has drawn its first screenshot frame; the
// save comes from a settings toggle pressed many hundreds of frames later.
// A later screenshot frame, well before the press, shows a run that got
// there before the file was changed (a machine stalled for a second or more).
TEST(FailedStartRunTest, ASaveFileRemovedOrReplacedWhileTheGameRunsIsToldWhatBecameOfTheProgress)
{
    if (!fs::exists(SampleBundle + "/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    TestSupport::TempDir dir;
    fs::path const bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, dir.Path() / "bundle", "options");
    // The options screen's sound toggle (design 480x320, y down), pressed and
    // released: the release saves the setting.
    constexpr int ShotEvery = 300;
    constexpr int PressFrame = 5 * ShotEvery;
    constexpr int LastFrameBefore = 4 * ShotEvery;
    std::string const script = dir.File("toggle.txt");
    std::ofstream(script) << PressFrame << " pointer down 120 70\n" << PressFrame + 1 << " pointer up 120 70\n";
    for (bool const replaced : {false, true}) {
        char const* const name = replaced ? "replaced" : "removed";
        SCOPED_TRACE(name);
        fs::path const docs = dir.Path() / name;
        fs::path const file = docs / "persistent-data.db";
        fs::path const shots = dir.Path() / (std::string(name) + "-shots");
        fs::remove_all(dir.Path() / "other");
        MakeProgressFile(dir.Path() / "other");
        std::string const replacement = ShellTest::FileBytes(dir.Path() / "other/persistent-data.db");
        std::string const output = dir.File(std::string(name) + ".txt");
        ShellTest::OutputTo const toFile(output);
        ShellTest::Child game({Rux, "--headless", "--size", "480x320", "--bundle", bundle.string(), "--documents",
                               docs.string(), "--script", script, "--frames", std::to_string(PressFrame + 10),
                               "--screenshot", shots.string() + "@" + std::to_string(ShotEvery)},
                              {}, toFile.Get());
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(ShellTest::WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, ShotEvery)); },
                                       std::chrono::seconds(120), std::chrono::milliseconds(0)));
        if (replaced) {
            fs::rename(dir.Path() / "other/persistent-data.db", file);
        } else {
            fs::remove(file);
        }
        bool const changedInTime = !fs::exists(ShellTest::FramePath(shots, LastFrameBefore));
        int const status = game.Wait(std::chrono::seconds(120));
        ASSERT_TRUE(changedInTime) << "the run drew frame " << LastFrameBefore
                                   << " before the file was changed: nothing here was checked";
        EXPECT_EQ(status, 1);
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_THAT(printed, testing::HasSubstr("The save file \"" + file.string() +
                                                "\" was removed or replaced while the game ran, so the game could not "
                                                "save its progress: what was played since the last save is lost"))
            << printed;
        EXPECT_THAT(printed, testing::Not(testing::HasSubstr("readonly"))) << printed;
        EXPECT_THAT(ShellTest::LastLine(printed),
                    testing::HasSubstr("progress not kept: saving to " + file.string() +
                                       " failed: the file was removed or replaced while the game ran."));
        if (replaced) {
            EXPECT_EQ(ShellTest::FileBytes(file), replacement) << "the file put there is left as it was";
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}
