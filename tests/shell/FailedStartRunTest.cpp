// A game folder the game cannot start from: the real program says why and
// ends with exit status 1 instead of running on with nothing to show.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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
         "Error: Failed to load level due to corrupt data."},
        // The intro goes on to the title by itself: falling back to it would loop.
        {"damaged title after the intro", [](fs::path const& bundle) { Truncate(bundle / "Media/Levels/title.plevel"); },
         "Error: Failed to load level due to corrupt data."},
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

} // namespace
