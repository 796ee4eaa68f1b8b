/*
 * Checks how a command line and the environment's defaults become the options of a run, and what
 * stops a run before the game starts. Arguments go through ParseCommandLine, the resulting paths
 * through CheckPaths and MakeFolders, and RunRux ties these together and turns a refusal into one
 * "rux: " line and exit status 2. The path tests build real files, links and folders in a
 * temporary directory, then check both the message and that the disk was left as it was. Runs that
 * must not reach the game are given a factory that fails the test when it is called.
 */
#include "shell/ProcessHelpers.h"
#include "shell/app/CommandLine.h"
#include "shell/Shell.h"
#include "support/FileModes.h"
#include "support/TempDir.h"
#include "util/EscapedText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using App::CommandLineError;
using App::ParseCommandLine;
using App::ShellDefaults;

// The first value is the game folder and the second the documents folder. A third, what to tell a
// player whose game folder is missing, is left out here and given where the messages about it are
// tested.
ShellDefaults const Defaults{"/opt/rux/bundle", std::string("/home/p/.local/share/rux")};

// The engine factory of a run that must be refused before the game starts.
std::unique_ptr<App::ShellEngine> NeverRun()
{
    ADD_FAILURE() << "the game must not start";
    return nullptr;
}

// Covers both ways of giving a value, as a separate argument and after an equals sign. Slashes at
// the end of folder names are dropped, so that later joins and comparisons see one spelling, and
// "/tmp/s@60" is split into a folder and an interval of 60 frames. The one argument that belongs
// to no option is the launch URL.
TEST(CommandLineTest, OptionsAreReadWithTheirValues)
{
    auto const options =
        ParseCommandLine({"--bundle", "/games/r\xc3\xbcx/", "--documents=/tmp/docs", "--size", "1280x720",
                          "--headless", "--frames", "120", "--script", "play.txt", "--screenshot", "/tmp/s@60",
                          "--record", "rec.txt", "--seed", "42", "--fps", "--cloud-dir", "/mnt/sync/rux/",
                          "rux://level/w1-2?from=mail"},
                         Defaults);
    EXPECT_EQ(options.bundlePath, "/games/r\xc3\xbcx");
    EXPECT_EQ(options.documentsPath, "/tmp/docs");
    EXPECT_EQ(options.cloudPath, "/mnt/sync/rux");
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_TRUE(options.sizeGiven) << "a window keeps the size asked for";
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120u);
    EXPECT_EQ(options.scriptPath, "play.txt");
    EXPECT_EQ(options.screenshotDir, "/tmp/s");
    EXPECT_EQ(options.screenshotInterval, 60u);
    EXPECT_EQ(options.recordPath, "rec.txt");
    EXPECT_EQ(options.seed, 42u);
    EXPECT_TRUE(options.showFps);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
    EXPECT_TRUE(ParseCommandLine({"--version"}, Defaults).version);
    EXPECT_EQ(options.launchURL, "rux://level/w1-2?from=mail");
    // The portrait check refuses a height greater than the width, so equal sides must pass.
    EXPECT_EQ(ParseCommandLine({"--size", "480x480"}, Defaults).height, 480) << "square is not portrait";
}

// The cloud folder follows the documents folder when it is not given. The number of frames and the
// seed stay unset instead of taking a number, so later code can tell "not asked for" from a value.
TEST(CommandLineTest, WithoutOptionsTheDefaultsHold)
{
    auto const options = ParseCommandLine({}, Defaults);
    EXPECT_EQ(options.bundlePath, Defaults.bundlePath);
    EXPECT_EQ(options.documentsPath, Defaults.documents.path);
    EXPECT_EQ(options.cloudPath, Defaults.documents.path + "/cloud");
    EXPECT_EQ(options.width, 960);
    EXPECT_EQ(options.height, 640);
    EXPECT_FALSE(options.sizeGiven) << "a window fits the default to the screen";
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.seed);
}

// Progress is kept under the home folder, which only an absolute HOME names;
// an unset, empty or relative one gives way to the user's entry in the
// password database. Where that names no existing folder there is no
// default: never the folder the game was started from.
TEST(CommandLineTest, TheDefaultDocumentsFolderIsUnderAHomeFolderAndNeverTheCurrentOne)
{
    TestSupport::TempDir dir;
    std::string const home = dir.File("home");
    std::filesystem::create_directories(home);
    std::ofstream(dir.File("file")) << "x";
    // The lookup is passed in as a function, so the test decides what the password database says
    // and does not depend on the account it runs under. The user name ends in a newline to show
    // that the reason carries it unchanged.
    auto const entry = [](std::string const& home) -> App::PasswordLookup {
        return [home] { return std::optional<App::PasswordEntry>(App::PasswordEntry{"p\n", home}); };
    };
    App::PasswordLookup const noEntry = [] { return std::nullopt; };
    std::string const underHome = home + "/.local/share/rux";
    std::string const none = "there is no home folder to keep progress in: ";
    std::string const todo = "; give a folder with --documents DIR, or set HOME";
    std::string const names = ", and the password database names for user p\n ";
    struct Case {
        char const* name;
        char const* xdg;
        char const* home;
        App::PasswordLookup lookup;
        std::string path;
        std::string whyNone;
    };
    // The first two cases use a lookup without an entry, which shows that a usable variable
    // settles the matter alone. A home from the password database must also exist and be a folder,
    // hence the cases with a missing path and with a file.
    Case const cases[] = {
        {"XDG_DATA_HOME", "/xdg/", "/home/p", noEntry, "/xdg/rux", ""},
        {"a relative XDG_DATA_HOME", "xdg", "/home/p/", noEntry, "/home/p/.local/share/rux", ""},
        {"HOME unset", nullptr, nullptr, entry(home), underHome, ""},
        {"HOME empty", nullptr, "", entry(home + "/"), underHome, ""},
        {"HOME relative", "xdg", "home", entry(home), underHome, ""},
        {"HOME a dot", nullptr, ".", entry(home), underHome, ""},
        {"no entry", nullptr, nullptr, noEntry, "",
         none + "HOME is not set, and the password database has no entry for this user (uid " +
             std::to_string(::getuid()) + ")" + todo},
        {"an entry without a home", nullptr, "", entry(""), "", none + "HOME is empty" + names + "no home folder" + todo},
        {"a relative home in the entry", nullptr, ".", entry("."), "",
         none + "HOME (\".\") is not an absolute path" + names + "the home folder \".\", which is not an absolute path" +
             todo},
        {"nobody's home, which does not exist", nullptr, nullptr, entry(dir.File("nonexistent")), "",
         none + "HOME is not set" + names + "the home folder \"" + dir.File("nonexistent") + "\", which does not exist" +
             todo},
        {"a file for the home", nullptr, nullptr, entry(dir.File("file")), "",
         none + "HOME is not set" + names + "the home folder \"" + dir.File("file") + "\", which is not a folder" + todo},
    };
    for (Case const& c : cases) {
        App::DocumentsDefault const documents = App::DefaultDocumentsPath(c.xdg, c.home, c.lookup);
        EXPECT_EQ(documents.path, c.path) << c.name;
        EXPECT_EQ(documents.whyNone, c.whyNone) << c.name;
    }
}

// With no default documents folder, only a run that names one starts;
// --help still works, and says why there is no default.
TEST(CommandLineTest, WithNoHomeFolderARunIsRefusedUnlessItNamesItsDocumentsFolder)
{
    ShellDefaults const noHome{"/opt/rux/bundle", App::DocumentsDefault::None("there is no home folder")};
    try {
        ParseCommandLine({"--headless"}, noHome);
        ADD_FAILURE() << "accepted";
    } catch (CommandLineError const& error) {
        EXPECT_STREQ(error.what(), "there is no home folder");
    }
    EXPECT_EQ(ParseCommandLine({"--documents", "/tmp/docs"}, noHome).documentsPath, "/tmp/docs");
    EXPECT_TRUE(ParseCommandLine({"--help"}, noHome).help);
    EXPECT_TRUE(ParseCommandLine({"--version"}, noHome).version);
    EXPECT_THAT(App::CommandLineHelp(noHome),
                testing::HasSubstr("--documents DIR      where progress is kept (default none: there is no home folder)\n"));
    testing::internal::CaptureStdout();
    // Help is a success with status 0 on standard output. The refused run below reports on
    // standard error with status 2.
    EXPECT_EQ(App::RunRux({"--help"}, noHome, NeverRun), 0);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("(default none: there is no home folder)"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunRux({"--headless"}, noHome, NeverRun), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rux: there is no home folder\n");
}

TEST(CommandLineTest, MalformedCommandLinesAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> arguments;
        char const* message;
    };
    // The limits quoted are those of the types behind the options: 18446744073709551615 is 2^64 -
    // 1 and 4294967295 is 2^32 - 1. "-5" is refused as not being a number at all, whereas 0 is a
    // number outside the range. The portrait message offers the sides swapped, and "9x:y" is no
    // URL because a scheme has to begin with a letter.
    Case const cases[] = {
        {{"--fullscreen"}, "unknown option \"--fullscreen\" (rux --help lists the options)"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-5"}, "--frames needs a number, not \"-5\""},
        {{"--frames", "0"}, "--frames must lie between 1 and 18446744073709551615"},
        {{"--size", "800"}, "--size needs WIDTHxHEIGHT, not \"800\""},
        {{"--size", "800x0"}, "--size must lie between 16 and 16384"},
        {{"--screenshot", "shots"}, "--screenshot needs DIR@INTERVAL, not \"shots\""},
        {{"--screenshot", "shots@0"}, "--screenshot must lie between 1 and 4294967295"},
        {{"--seed", "x"}, "--seed needs a number, not \"x\""},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--size", "320x480"},
         "--size 320x480 is portrait; the game is drawn in landscape only, give the wider side first (480x320)"},
        {{"rux://a", "https://b"}, "only one launch URL may be given, not also \"https://b\""},
        {{"level2"}, "\"level2\" is neither an option nor a URL (SCHEME:...) (rux --help lists the options)"},
        {{"9x:y"}, "\"9x:y\" is neither an option nor a URL (SCHEME:...) (rux --help lists the options)"},
    };
    for (Case const& c : cases) {
        try {
            ParseCommandLine(c.arguments, Defaults);
            // Reached when no exception came; without this line a case that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.arguments[0];
        } catch (CommandLineError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Three stages can refuse a run, and they share status 2: reading the options, checking the paths
// and reading the script. "bad.txt" exists and can be read, so it fails for its contents, while
// "--help" with the same defaults succeeds.
TEST(CommandLineTest, UsageErrorsAndUnreadableFilesExitWithStatusTwo)
{
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    std::filesystem::create_directories(bundle);
    std::string const docs = dir.File("docs");
    std::ofstream(dir.File("bad.txt")) << "1 key a sideways\n";
    ShellDefaults const defaults{bundle, docs};
    EXPECT_EQ(App::RunRux({"--no-such-option"}, defaults, NeverRun), 2);
    EXPECT_EQ(App::RunRux({"--headless", "--bundle", dir.File("missing")}, defaults, NeverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("missing.txt")}, defaults, NeverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("bad.txt")}, defaults, NeverRun), 2);
    std::ofstream(dir.File("file")) << "x";
    EXPECT_EQ(App::RunRux({"--documents", dir.File("file")}, defaults, NeverRun), 2);
    EXPECT_EQ(App::RunRux({"--help"}, defaults, NeverRun), 0);
}

// A recording replaces its file whole: never with one of the game's own.
TEST(CommandLineTest, ARecordPathThatIsOneOfTheGamesOwnFilesIsRefused)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    std::string const docs = dir.File("docs");
    std::string const cloud = dir.File("sync");
    std::string const script = dir.File("play.txt");
    // The cloud folder is made outside the documents folder here. Otherwise a path in it would
    // already be refused as lying in the documents folder, and its own check would go untested.
    for (std::string const& folder : {bundle + "/Media", docs + "/players", cloud}) {
        fs::create_directories(folder);
    }
    std::ofstream(script) << "1 key a down\n";
    std::ofstream(docs + "/persistent-data.db") << "progress";
    // These two names reach the same data without sharing its path. Resolving the symbolic link
    // leads into the documents folder, but a hard link has no target to resolve, so the script
    // must be recognised as the same file and not by its name.
    fs::create_symlink(docs + "/persistent-data.db", dir.File("progress-link.db"));
    fs::create_hard_link(script, dir.File("play-again.txt"));

    struct Case {
        std::string record;
        char const* what;
    };
    // A path is refused for where it lies, whether or not a file is there yet: "players/ann.txt"
    // and "last-world.value" do not exist. The spelling with ".." must be resolved first, since
    // comparing the text alone would still find the right folder here but not in general.
    Case const cases[] = {
        {docs + "/persistent-data.db", "in the documents folder"},
        {docs + "/../docs/achievements-data.db", "in the documents folder"},
        {docs + "/players/ann.txt", "in the documents folder"},
        {dir.File("progress-link.db"), "in the documents folder"},
        {cloud + "/last-world.value", "in the cloud folder"},
        {bundle + "/Media/project.pgame", "in the game folder"},
        {script, "the script being played"},
        {dir.File("play-again.txt"), "the script being played"},
    };
    for (Case const& c : cases) {
        auto const options = ParseCommandLine({"--bundle", bundle, "--documents", docs, "--cloud-dir", cloud, "--script",
                                               script, "--record", c.record},
                                              Defaults);
        try {
            App::CheckPaths(options);
            ADD_FAILURE() << "accepted: " << c.record;
        } catch (CommandLineError const& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(std::string(" is ") + c.what)) << c.record;
            EXPECT_THAT(error.what(), testing::HasSubstr("a recording must not replace")) << c.record;
        }
    }
    // A new name beside the folders is accepted, and the check itself must not create it. The same
    // kind of name in a folder that does not exist is refused, because the recording could not be
    // written there at the end of the run.
    auto const ok = ParseCommandLine({"--bundle", bundle, "--documents", docs, "--record", dir.File("rec.txt")}, Defaults);
    EXPECT_NO_THROW(App::CheckPaths(ok));
    EXPECT_FALSE(fs::exists(dir.File("rec.txt"))) << "nothing is written before the run ends";
    auto const nowhere =
        ParseCommandLine({"--bundle", bundle, "--documents", docs, "--record", dir.File("no/such/rec.txt")}, Defaults);
    EXPECT_THROW(App::CheckPaths(nowhere), CommandLineError);

    EXPECT_EQ(App::RunRux({"--record", docs + "/persistent-data.db"}, {bundle, docs}, NeverRun), 2);
    // The status alone would not show a file that was emptied before the refusal, so its contents
    // are compared too.
    EXPECT_EQ(ShellTest::FileBytes(docs + "/persistent-data.db"), "progress");
}

// The documents folder given as a link: the guard compares the folders the
// system reaches, not the names written.
TEST(CommandLineTest, ARecordPathIntoTheDocumentsFolderIsRefusedWhenEitherIsNamedThroughALink)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    std::string const real = dir.File("real");
    std::string const link = dir.File("link");
    fs::create_directories(bundle);
    fs::create_directories(real);
    fs::create_directory_symlink(real, link);
    std::ofstream(real + "/persistent-data.db") << "progress";
    for (std::string const& record : {link + "/persistent-data.db", real + "/persistent-data.db"}) {
        try {
            App::CheckPaths(ParseCommandLine({"--bundle", bundle, "--documents", link, "--record", record}, Defaults));
            ADD_FAILURE() << "accepted: " << record;
            continue; // the run would replace the database
        } catch (CommandLineError const& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(" is in the documents folder ")) << record;
        }
        testing::internal::CaptureStderr();
        // The default documents folder is the real one here, and "--documents" replaces it with
        // the link, so the complete run meets the same mismatch of names as the direct check
        // above.
        EXPECT_EQ(App::RunRux({"--documents", link, "--record", record}, {bundle, real}, NeverRun), 2) << record;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ShellTest::FileBytes(real + "/persistent-data.db"), "progress") << record;
    }
}

// A folder given with --bundle that cannot be used is named as given; the
// default one missing is the game's data missing, said with what brings it
// back (a player who started the game from a menu gave no folder).
TEST(CommandLineTest, AGameFolderThatCannotBeUsedIsCalledSoAndAMissingDefaultIsTheGamesDataMissing)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("file")) << "x";
    std::string const restore = "reinstalling the game brings it back";
    struct Case {
        std::string bundle;
        // Decides where the folder goes in the test: true passes it as "--bundle" beside an
        // unrelated default, false makes it the default itself.
        bool given;
        std::string restore;
        std::string line;
        // The same facts as the single line, but as sentences with a capital and a full stop. The
        // advice on restoring, if there is one, becomes a second paragraph instead of following a
        // semicolon.
        std::vector<std::string> box; // its paragraphs
    };
    std::string const missing = dir.File("missing");
    std::string const file = dir.File("file");
    Case const cases[] = {
        {"/dev/zero", true, restore, "the game folder \"/dev/zero\" given with --bundle is not a folder",
         {"The game folder \"/dev/zero\" given with --bundle is not a folder."}},
        {missing, true, restore, "the game folder \"" + missing + "\" given with --bundle does not exist",
         {"The game folder \"" + missing + "\" given with --bundle does not exist."}},
        {dir.File("file/Media"), true, "", "the game folder \"" + file + "/Media\" given with --bundle does not exist",
         {"The game folder \"" + file + "/Media\" given with --bundle does not exist."}},
        {missing, false, restore,
         "the game's data is missing: it was looked for in \"" + missing + "\", which does not exist; " + restore,
         {"The game's data is missing: it was looked for in \"" + missing + "\", which does not exist.",
          "Reinstalling the game brings it back."}},
        {file, false, restore,
         "the game's data is missing: it was looked for in \"" + file + "\", which is not a folder; " + restore,
         {"The game's data is missing: it was looked for in \"" + file + "\", which is not a folder.",
          "Reinstalling the game brings it back."}},
        {missing, false, "", "the game's data is missing: it was looked for in \"" + missing + "\", which does not exist",
         {"The game's data is missing: it was looked for in \"" + missing + "\", which does not exist."}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments{"--documents", dir.File("docs")};
        if (c.given) {
            arguments.insert(arguments.end(), {"--bundle", c.bundle});
        }
        try {
            App::CheckPaths(ParseCommandLine(arguments, {c.given ? "/opt/rux" : c.bundle, dir.File("docs"), c.restore}));
            ADD_FAILURE() << "accepted: " << c.bundle;
        } catch (App::GameFolderError const& error) {
            EXPECT_EQ(error.what(), c.line);
            EXPECT_EQ(error.BoxText(), c.box);
        }
    }
    // A folder named from outside stays one line, its bytes written out.
    try {
        App::CheckPaths(ParseCommandLine({"--bundle", dir.File("a\nb\xff"), "--documents", dir.File("docs")}, Defaults));
        ADD_FAILURE() << "accepted";
    } catch (App::GameFolderError const& error) {
        // The message keeps the folder's bytes as they are, and WrittenOut makes them printable:
        // the newline becomes the four characters \x0a and the byte 0xff becomes \xff.
        EXPECT_EQ(ZUtil::WrittenOut(error.what()),
                  "the game folder \"" + dir.File("a\\x0ab\\xff") + "\" given with --bundle does not exist");
    }
}

// The defaults --help names come from the environment: a newline or bytes
// that are not text there are written out, so each option keeps one line.
TEST(CommandLineTest, HelpWritesOutTheBytesOfTheDefaultsItNames)
{
    std::string const help = App::CommandLineHelp({"/opt/r\nux\xff", std::string("/home/\x1b[2Jp\n/.local/share/rux")});
    EXPECT_THAT(help, testing::HasSubstr("(default /opt/r\\x0aux\\xff, which holds no Media/)\n"));
    EXPECT_THAT(help, testing::HasSubstr("(default /home/\\x1b[2Jp\\x0a/.local/share/rux)\n"));
}

// Refused with exit 2, a run leaves no folder behind: everything is checked
// before the first folder is made, and a folder that still cannot be made
// takes the ones made before it away again.
TEST(CommandLineTest, ARefusedRunLeavesNoFolderBehind)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    // The documents folder is two levels deep and neither level exists. Looking for "home"
    // afterwards therefore also catches a parent folder that was made on the way and left behind.
    std::string const docs = dir.File("home/docs");
    std::string const file = dir.File("file");
    fs::create_directories(bundle);
    std::ofstream(file) << "x";
    std::ofstream(dir.File("bad.txt")) << "0 key a down\n1 key a sideways\n";
    // The first four can be recognised without making anything. The last one is different: a name
    // of 300 bytes exceeds the 255 that common file systems allow, so the documents folder is made
    // first and has to be removed again when the cloud folder fails.
    std::vector<std::string> const cases[] = {
        {"--script", dir.File("bad.txt")},
        {"--screenshot", file + "@1"},
        {"--screenshot", file + "/shots@1"},
        {"--cloud-dir", file + "/cloud"},
        {"--cloud-dir", docs + "/" + std::string(300, 'c')}, // too long a name: found only when made
    };
    for (auto const& arguments : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(App::RunRux(arguments, {bundle, docs}, NeverRun), 2) << arguments[1];
        std::string const message = testing::internal::GetCapturedStderr();
        EXPECT_THAT(message, testing::StartsWith("rux: ")) << arguments[1];
        EXPECT_FALSE(fs::exists(dir.File("home"))) << arguments[1] << ": " << message;
        // Clears what a failed case may have left, so that it cannot make the following cases fail
        // as well.
        fs::remove_all(dir.File("home"));
    }

    // Made one by one, the folders this run made go again when a later one
    // cannot be made; those that were there before stay.
    auto options = ParseCommandLine({"--documents", docs, "--cloud-dir", file + "/cloud"}, Defaults);
    EXPECT_THROW(App::MakeFolders(options), CommandLineError);
    EXPECT_FALSE(fs::exists(dir.File("home")));
    EXPECT_TRUE(fs::is_directory(dir.Path()));
    options = ParseCommandLine({"--documents", docs, "--screenshot", file + "@1"}, Defaults);
    EXPECT_THROW(App::MakeFolders(options), CommandLineError);
    EXPECT_FALSE(fs::exists(dir.File("home")));
    // Now the documents folder exists before the call, with something in it. The failure on the
    // screenshot folder may take away just the cloud folder made by this call, so "players" must
    // survive and "cloud" must be gone.
    fs::create_directories(docs + "/players");
    EXPECT_THROW(App::MakeFolders(options), CommandLineError);
    EXPECT_TRUE(fs::is_directory(docs + "/players")) << "a folder that was there is kept";
    EXPECT_FALSE(fs::exists(docs + "/cloud"));
}

// The kind of file is checked before its contents are read, which matters for "/dev/zero": reading
// it never comes to an end. A link whose target is gone is reported as missing, the same as a name
// that was never there.
TEST(CommandLineTest, AScriptThatCannotBePlayedIsRefusedBeforeTheRunSayingWhy)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.File("bundle"));
    std::filesystem::create_symlink(dir.File("gone.txt"), dir.File("dangling.txt"));
    struct Case {
        std::string script;
        std::string why;
    };
    Case const cases[] = {
        {"/dev/zero", "is not a regular file"},
        {dir.File("missing.txt"), "cannot be read: it is missing"},
        {dir.File("dangling.txt"), "cannot be read: it is missing"},
        {dir.File("bundle"), "is not a regular file"},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(App::RunRux({"--script", c.script}, {dir.File("bundle"), dir.File("docs")}, NeverRun), 2);
        // The whole of standard error is compared, so the run must print this one line and nothing
        // else.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "rux: the script \"" + c.script + "\" " + c.why + "\n");
    }
}

// A recording is written only to a regular file or a new name: a device, a
// fifo, a folder or a symbolic link at the path (which its rename would
// replace by a file), or a path whose folder cannot take the file, is refused
// at start by name, saying why, with exit status 2 and left as it is, and
// nothing is made.
TEST(CommandLineTest, ARecordPathThatIsNotARegularFileOrCannotBeWrittenIsRefusedSayingWhy)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    std::string const docs = dir.File("docs");
    fs::create_directories(bundle);
    // The fifo has to exist for its case to mean anything, so a failure to make it stops the test
    // here. A program that opened it for writing would normally wait until something reads from
    // the other end.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    fs::create_directories(dir.File("folder"));
    std::ofstream(dir.File("file.txt")) << "someone's notes\n";
    // Relative targets are resolved from the folder that holds the link, so these point to the
    // neighbours made above. "not-yet.txt" is never made, which leaves the last link dangling.
    fs::create_symlink("fifo", dir.File("link-to-fifo"));
    fs::create_symlink("/dev/null", dir.File("link-to-device"));
    fs::create_symlink("file.txt", dir.File("link-to-file"));
    fs::create_symlink("not-yet.txt", dir.File("dangling-link"));
    std::string const notRegular = ", not a regular file; record to a regular file or a new name";
    std::string const link = " is a symbolic link, not a regular file; record to the file it names or to a new name";
    struct Case {
        std::string record;
        std::string why;
    };
    // A link is reported as a link whatever it leads to: the fifo, the device, the ordinary file
    // and the missing name give the same reason. The check must therefore look at the path itself
    // before following it, or "link-to-file" would pass as a regular file.
    std::vector<Case> cases = {
        {"/dev/null", " is a device" + notRegular},
        {dir.File("fifo"), " is a fifo" + notRegular},
        {dir.File("folder"), " is a folder" + notRegular},
        {dir.File("link-to-fifo"), link},
        {dir.File("link-to-device"), link},
        {dir.File("link-to-file"), link},
        {dir.File("dangling-link"), link},
        {dir.File("no/such/rec.txt"), " cannot be written: its folder \"" + dir.File("no/such") + "\" does not exist"},
        {dir.File("file.txt/rec.txt"), " cannot be written: \"" + dir.File("file.txt") + "\" is not a folder"},
    };
    fs::create_directories(dir.File("locked"));
    // Reading and entering stay allowed and writing does not. The folder can thus be found and
    // examined, and the refusal is about writing into it, not about a folder that is missing.
    fs::permissions(dir.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({dir.File("locked/rec.txt"),
                     " cannot be written: its folder \"" + dir.File("locked") + "\" cannot be written (permission "
                     "denied)"});
    for (Case const& c : cases) {
        // The state of the path is taken before the run and compared after it, so a refusal that
        // had already truncated, replaced or removed something would be noticed.
        std::string const before = ShellTest::Snapshot(c.record);
        // Bound by file modes, which stop no root otherwise.
        std::string const told = TestSupport::ObeyingFileModes([&] {
            testing::internal::CaptureStderr();
            int const status = App::RunRux({"--record", c.record}, {bundle, docs}, NeverRun);
            // Status and output are joined into one string, so a single comparison covers both;
            // the "2 " at the start of the expected text is the exit status.
            return std::to_string(status) + " " + testing::internal::GetCapturedStderr();
        });
        EXPECT_EQ(told, "2 rux: the record file \"" + c.record + "\"" + c.why + "\n");
        EXPECT_EQ(ShellTest::Snapshot(c.record), before) << c.record;
        // The record path is refused before folders are made, so the documents folder must not
        // appear, although the run names it as its default.
        EXPECT_FALSE(fs::exists(docs)) << c.record;
    }
    EXPECT_EQ(ShellTest::FileBytes(dir.File("file.txt")), "someone's notes\n");
    // Writing through the dangling link would have created its target, and this would show it.
    EXPECT_FALSE(fs::exists(dir.File("not-yet.txt")));
}

// The argument holds an escape sequence that many terminals take as an order to change the window
// title. The error keeps the bytes as they were typed, and WrittenOut turns the escape byte into
// \x1b and the bell into \x07, so the printed line shows them as plain characters.
TEST(CommandLineTest, ArgumentsEchoedInErrorsHaveTheirControlBytesWrittenOut)
{
    try {
        ParseCommandLine({"--\x1b]0;pwned\x07"}, Defaults);
        ADD_FAILURE() << "accepted";
    } catch (CommandLineError const& error) {
        EXPECT_EQ(ZUtil::WrittenOut(error.what()), "unknown option \"--\\x1b]0;pwned\\x07\" (rux --help lists the options)");
    }
}

} // namespace
