/*
 * Checks how the program's arguments become settings and how bad ones end a start, in three
 * stages. ParseCommandLine fills options from the arguments and the given defaults, and throws
 * CommandLineError for a malformed one; App::CheckPaths then takes parsed options and throws the
 * same error for a --record path that may not be written. RunRux goes through a whole start and
 * answers with an exit status: 2 for a refusal, 0 for --help. Its last argument makes the engine,
 * so the tests pass one that records a failure if it is ever called.
 */
#include "ProcessHelpers.h"
#include "shell/CommandLine.h"
#include "shell/Shell.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using App::CommandLineError;
using App::ParseCommandLine;
using App::ShellDefaults;

// These folders need not exist: the tests that look at the disk name their own bundle and
// documents folders instead.
ShellDefaults const Defaults{"/opt/rux/bundle", "/home/p/.local/share/rux"};

TEST(CommandLineTest, OptionsAreReadWithTheirValues)
{
    // Covers both ways to give a value, the next argument or after an equals sign, and a bare URL
    // among the options. The two folders given with a trailing slash must come back without it,
    // and the UTF-8 bytes in the bundle's name must come back unchanged.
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
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120u);
    EXPECT_EQ(options.scriptPath, "play.txt");
    // The one value "/tmp/s@60" is split at the @ into the folder "/tmp/s" and the interval 60.
    EXPECT_EQ(options.screenshotDir, "/tmp/s");
    EXPECT_EQ(options.screenshotInterval, 60u);
    EXPECT_EQ(options.recordPath, "rec.txt");
    EXPECT_EQ(options.seed, 42u);
    EXPECT_TRUE(options.showFps);
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.launchURL, "rux://level/w1-2?from=mail");
    EXPECT_EQ(ParseCommandLine({"--size", "480x480"}, Defaults).height, 480) << "square is not portrait";
}

TEST(CommandLineTest, WithoutOptionsTheDefaultsHold)
{
    auto const options = ParseCommandLine({}, Defaults);
    EXPECT_EQ(options.bundlePath, Defaults.bundlePath);
    EXPECT_EQ(options.documentsPath, Defaults.documentsPath);
    // The cloud folder has no entry in ShellDefaults; it is derived from the documents folder,
    // here "/home/p/.local/share/rux/cloud".
    EXPECT_EQ(options.cloudPath, Defaults.documentsPath + "/cloud");
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.seed);
    // The first folder counts only when it is an absolute path, and gets "/rux" appended; when it
    // is null or relative, the path is built from the home folder instead.
    EXPECT_EQ(App::DefaultDocumentsPath("/xdg", "/home/p"), "/xdg/rux");
    EXPECT_EQ(App::DefaultDocumentsPath(nullptr, "/home/p"), "/home/p/.local/share/rux");
    EXPECT_EQ(App::DefaultDocumentsPath("relative", "/home/p"), "/home/p/.local/share/rux");
}

TEST(CommandLineTest, MalformedCommandLinesAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> arguments;
        char const* message;
    };
    // Messages are compared whole, so any change of wording must be made here too. Form is checked
    // apart from range: "800" is not WIDTHxHEIGHT at all, while "800x0" is well formed but its
    // height lies below 16. The upper limits of --frames and --screenshot are the largest 64-bit
    // and 32-bit unsigned numbers. "9x:y" has a colon but is no URL, as a scheme must begin with a
    // letter.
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
        {{"--size", "320x480"},
         "--size 320x480 is portrait; the game is drawn in landscape only, give the wider side first (480x320)"},
        {{"rux://a", "https://b"}, "only one launch URL may be given, not also \"https://b\""},
        {{"level2"}, "\"level2\" is neither an option nor a URL (SCHEME:...) (rux --help lists the options)"},
        {{"9x:y"}, "\"9x:y\" is neither an option nor a URL (SCHEME:...) (rux --help lists the options)"},
    };
    for (Case const& c : cases) {
        // ADD_FAILURE records the failure without throwing, so the remaining cases still run; an
        // exception of another type is not caught here and ends the test as failed.
        try {
            ParseCommandLine(c.arguments, Defaults);
            ADD_FAILURE() << "accepted: " << c.arguments[0];
        } catch (CommandLineError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CommandLineTest, UsageErrorsAndUnreadableFilesExitWithStatusTwo)
{
    TestSupport::TempDir dir;
    std::string const bundle = dir.File("bundle");
    std::filesystem::create_directories(bundle);
    std::string const docs = dir.File("docs");
    // A script that exists and can be read but does not parse: "sideways" stands where a key line
    // has a word such as "down".
    std::ofstream(dir.File("bad.txt")) << "1 key a sideways\n";
    // The bundle folder exists, so the refusals below come from the option under test and not from
    // a missing default game folder.
    ShellDefaults const defaults{bundle, docs};
    auto const neverRun = []() -> std::unique_ptr<App::ShellEngine> {
        ADD_FAILURE() << "the game must not start";
        return nullptr;
    };
    EXPECT_EQ(App::RunRux({"--no-such-option"}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--bundle", dir.File("missing")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("missing.txt")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("bad.txt")}, defaults, neverRun), 2);
    // A regular file where a folder is needed: the documents path exists but cannot serve as one.
    std::ofstream(dir.File("file")) << "x";
    EXPECT_EQ(App::RunRux({"--documents", dir.File("file")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--help"}, defaults, neverRun), 0);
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
    for (std::string const& folder : {bundle + "/Media", docs + "/players", cloud}) {
        fs::create_directories(folder);
    }
    std::ofstream(script) << "1 key a down\n";
    std::ofstream(docs + "/persistent-data.db") << "progress";
    // The link itself lies outside the documents folder; only its target is inside, so the check
    // has to follow links.
    fs::create_symlink(docs + "/persistent-data.db", dir.File("progress-link.db"));
    // A hard link is a second name for the same file, with no link to resolve: comparing paths
    // would not show that it is the script.
    fs::create_hard_link(script, dir.File("play-again.txt"));

    struct Case {
        std::string record;
        char const* what;
    };
    // Several of these files are never created, such as players/ann.txt and last-world.value: a
    // path is refused for the folder it lies in, whether or not there is a file to lose. The path
    // with ".." must be recognised as the documents folder too.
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
        // Parsing stays outside the try block: these command lines are well formed, and the
        // refusal must come from CheckPaths.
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
    auto const ok = ParseCommandLine({"--bundle", bundle, "--documents", docs, "--record", dir.File("rec.txt")}, Defaults);
    EXPECT_NO_THROW(App::CheckPaths(ok));
    EXPECT_FALSE(fs::exists(dir.File("rec.txt"))) << "nothing is written before the run ends";
    // The folder the recording would go into does not exist, which is refused before the run and
    // not found out when it ends.
    auto const nowhere =
        ParseCommandLine({"--bundle", bundle, "--documents", docs, "--record", dir.File("no/such/rec.txt")}, Defaults);
    EXPECT_THROW(App::CheckPaths(nowhere), CommandLineError);

    auto const neverRun = []() -> std::unique_ptr<App::ShellEngine> {
        ADD_FAILURE() << "the game must not start";
        return nullptr;
    };
    EXPECT_EQ(App::RunRux({"--record", docs + "/persistent-data.db"}, {bundle, docs}, neverRun), 2);
    // The bytes written above must still be there, so the refused start has not opened the file
    // for writing.
    EXPECT_EQ(ShellTest::FileBytes(docs + "/persistent-data.db"), "progress");
}

TEST(CommandLineTest, AScriptThatIsNotARegularFileIsRefusedBeforeTheRun)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.File("bundle"));
    auto const neverRun = []() -> std::unique_ptr<App::ShellEngine> {
        ADD_FAILURE() << "the game must not start";
        return nullptr;
    };
    // Capturing has to begin before RunRux prints. /dev/zero never comes to an end, so the script
    // must be refused by its file type before it is read whole.
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunRux({"--script", "/dev/zero"}, {dir.File("bundle"), dir.File("docs")}, neverRun), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rux: the script \"/dev/zero\" is not a regular file\n");
}

TEST(CommandLineTest, ArgumentsEchoedInErrorsHaveTheirControlBytesWrittenOut)
{
    // The argument holds an escape sequence that would set a terminal's title if printed raw. In
    // the message the byte 0x1b becomes the four characters \x1b and 0x07 becomes \x07, while the
    // printable characters between them stay as they are.
    try {
        ParseCommandLine({"--\x1b]0;pwned\x07"}, Defaults);
        ADD_FAILURE() << "accepted";
    } catch (CommandLineError const& error) {
        EXPECT_STREQ(error.what(), "unknown option \"--\\x1b]0;pwned\\x07\" (rux --help lists the options)");
    }
}

} // namespace
