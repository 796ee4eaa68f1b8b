// The real program's window on virtual X servers of 16 bits a pixel (as
// some VNC servers give) and 24: the game plays there as anywhere.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DisplayDepthRunTest, AWindowRunDrawsItsFramesOnADisplayOf16Or24BitsAPixel)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    fs::path const bundle = fs::path(RUX_BINARY_DIR) / "bundle";
    if (!fs::exists(bundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    // Width, height and bits a pixel. Each depth gets a server and a documents folder of its own,
    // so the 24-bit run starts with nothing the 16-bit one stored.
    for (char const* screen : {"1024x768x16", "1024x768x24"}) {
        SCOPED_TRACE(screen);
        // Declared before the game, so destroyed after it: the server outlasts the program that
        // draws on it.
        ShellTest::VirtualDisplay const display(xvfb, screen);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        TestSupport::TempDir dir;
        std::string const output = dir.File("output.txt");
        ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
        // Without --headless the run opens a window, and --frames 30 makes it end by itself. No
        // --bundle is passed: the game has to find the sample game on its own.
        ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--documents", dir.File("docs"), "--size",
                               "480x320", "--frames", "30"},
                              ShellTest::WindowEnvironment(display), toFile.Get());
        ASSERT_TRUE(game.Started());
        int const status = game.Wait(std::chrono::seconds(120));
        // Read only after the wait, since the line checked below is the last one the run prints.
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_EQ(status, 0) << printed;
        // An exit status of 0 alone would not show that a window was used or that all 30 frames
        // were run.
        EXPECT_THAT(ShellTest::LastLine(printed),
                    testing::StartsWith("Window run of " + bundle.string() + " ended after 30 frames (exit status 0)"))
            << printed;
    }
}

} // namespace
