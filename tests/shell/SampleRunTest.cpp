// The rux program on the sample game the build makes, headless, as CI and
// players without a display run it.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs rux headless for 120 frames on the default game folder, writing every
// 60th frame into dir; answers the exit status.
int RunSample(TestSupport::TempDir const& temp, std::string const& dir)
{
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    ShellTest::Child game({rux, "--headless", "--frames", "120", "--screenshot", dir + "@60", "--documents",
                           temp.File("docs-" + fs::path(dir).filename().string())},
                          {});
    return game.Started() ? game.Wait(std::chrono::seconds(300)) : -1;
}

TEST(SampleRunTest, TwoHeadlessRunsOfTheSampleGameDrawTheSameTwoFrames)
{
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << RUX_BINARY_DIR << "/bundle: nothing to run";
    }
    TestSupport::TempDir temp;
    std::vector<std::string> frames;
    for (char const* run : {"first", "second"}) {
        std::string const dir = temp.File(run);
        ASSERT_EQ(RunSample(temp, dir), 0) << run;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
        for (char const* name : {"frame-000060.png", "frame-000120.png"}) {
            frames.push_back(ShellTest::FileBytes(fs::path(dir) / name));
        }
    }
    EXPECT_EQ(frames[0], frames[2]);
    EXPECT_EQ(frames[1], frames[3]);

    // The frame shows the level, not a cleared screen.
    int width = 0;
    int height = 0;
    auto const pixels = ShellTest::ReadPng(temp.File("first/frame-000120.png"), width, height);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    }
    EXPECT_GT(colours.size(), 8u);
}

} // namespace
