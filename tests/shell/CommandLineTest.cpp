#include "shell/CommandLine.h"
#include "shell/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using App::CommandLineError;
using App::ParseCommandLine;
using App::ShellDefaults;

ShellDefaults const Defaults{"/opt/rux/bundle", "/home/p/.local/share/rux"};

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
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120u);
    EXPECT_EQ(options.scriptPath, "play.txt");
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
    EXPECT_EQ(options.cloudPath, Defaults.documentsPath + "/cloud");
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.seed);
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
    std::ofstream(dir.File("bad.txt")) << "1 key a sideways\n";
    ShellDefaults const defaults{bundle, docs};
    auto const neverRun = []() -> std::unique_ptr<App::ShellEngine> {
        ADD_FAILURE() << "the game must not start";
        return nullptr;
    };
    EXPECT_EQ(App::RunRux({"--no-such-option"}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--bundle", dir.File("missing")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("missing.txt")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--script", dir.File("bad.txt")}, defaults, neverRun), 2);
    std::ofstream(dir.File("file")) << "x";
    EXPECT_EQ(App::RunRux({"--documents", dir.File("file")}, defaults, neverRun), 2);
    EXPECT_EQ(App::RunRux({"--help"}, defaults, neverRun), 0);
}

} // namespace
