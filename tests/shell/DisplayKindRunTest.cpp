// The real program's window on the kinds of X display players have: deep
// and shallow pixels (16 bits, as some VNC servers give, and 30), several
// screens joined by Xinerama, extensions turned off, a server reached over
// TCP, Xephyr shown in a window of another display, and a VNC server. The
// game plays there as anywhere.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Reached;
using ShellTest::VirtualDisplay;

struct DisplayKind {
    char const* name;
    // The X server's program and its Debian package.
    char const* program;
    char const* package;
    // Its arguments, besides the display number it picks.
    std::vector<std::string> arguments;
    // Reached at localhost:NUMBER, as through an ssh forward.
    Reached reached = Reached::Locally;
};

std::vector<std::string> Xvfb(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"-nolisten", "tcp"});
    return arguments;
}

std::vector<std::string> XvfbWith(char const* screen, std::vector<std::string> arguments = {})
{
    arguments.insert(arguments.begin(), {"-screen", "0", screen});
    return Xvfb(arguments);
}

std::vector<std::string> XvfbWithout(char const* extension) { return XvfbWith("1024x768x24", {"-extension", extension}); }

std::vector<std::string> Xinerama(int screens)
{
    std::vector<std::string> arguments{"+xinerama"};
    for (int screen = 0; screen < screens; ++screen) {
        arguments.insert(arguments.end(), {"-screen", std::to_string(screen), "1280x800x24"});
    }
    return Xvfb(arguments);
}

std::vector<std::string> Xvnc(char const* depth)
{
    // Its VNC side has no port, only a socket in the test's own folder (added
    // by the test): TigerVNC 1.15 refuses to start with neither.
    return {"-geometry", "1024x768", "-depth", depth, "-rfbport", "-1", "-SecurityTypes", "None", "-nolisten", "tcp"};
}

std::vector<DisplayKind> const Kinds = {
    {"Depth16", "Xvfb", "xvfb", XvfbWith("1024x768x16")},
    {"Depth24", "Xvfb", "xvfb", XvfbWith("1024x768x24")},
    {"Depth30", "Xvfb", "xvfb", XvfbWith("1024x768x30")},
    {"XineramaOfTwoScreens", "Xvfb", "xvfb", Xinerama(2)},
    {"XineramaOfThreeScreens", "Xvfb", "xvfb", Xinerama(3)},
    {"WithoutXResource", "Xvfb", "xvfb", XvfbWithout("X-Resource")},
    {"WithoutComposite", "Xvfb", "xvfb", XvfbWithout("Composite")},
    {"WithoutRandr", "Xvfb", "xvfb", XvfbWithout("RANDR")},
    {"WithoutMitShm", "Xvfb", "xvfb", XvfbWithout("MIT-SHM")},
    {"WithoutDamage", "Xvfb", "xvfb", XvfbWithout("DAMAGE")},
    {"WithoutDoubleBuffer", "Xvfb", "xvfb", XvfbWithout("DOUBLE-BUFFER")},
    {"OverTcp", "Xvfb", "xvfb", {"-screen", "0", "1024x768x24", "-listen", "tcp"}, Reached::AlsoOverTcp},
    {"Xephyr", "Xephyr", "xserver-xephyr", {"-screen", "1024x768", "-nolisten", "tcp"}},
    {"Xvnc", "Xvnc", "tigervnc-standalone-server", Xvnc("24")},
    {"XvncOfDepth16", "Xvnc", "tigervnc-standalone-server", Xvnc("16")},
};

void PrintTo(DisplayKind const& kind, std::ostream* out) { *out << kind.name; }

class DisplayKindRunTest : public testing::TestWithParam<DisplayKind> {};

TEST_P(DisplayKindRunTest, AWindowRunDrawsItsFramesAndEndsAsAsked)
{
    DisplayKind const& kind = GetParam();
    std::string const server = ShellTest::FindProgram(kind.program);
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (server.empty() || xvfb.empty()) {
        GTEST_SKIP() << kind.program << " or Xvfb is not installed (Debian packages " << kind.package
                     << " and xvfb, installed by tools/install-deps.sh)";
    }
    fs::path const bundle = fs::path(RUX_BINARY_DIR) / "bundle";
    if (!fs::exists(bundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    // Xephyr shows its screen in a window of a display of its own.
    std::unique_ptr<VirtualDisplay> host;
    std::vector<std::string> serverEnvironment;
    if (std::string(kind.program) == "Xephyr") {
        host = std::make_unique<VirtualDisplay>(xvfb, "1280x1024");
        ASSERT_FALSE(host->Display().empty()) << "Xvfb did not start";
        serverEnvironment = {"DISPLAY=:" + host->Display()};
    }
    TestSupport::TempDir dir;
    std::vector<std::string> command{server};
    command.insert(command.end(), kind.arguments.begin(), kind.arguments.end());
    if (std::string(kind.program) == "Xvnc") {
        command.insert(command.end(), {"-rfbunixpath", dir.File("vnc"), "-rfbunixmode", "0600"});
    }
    VirtualDisplay const display(command, serverEnvironment);
    ASSERT_FALSE(display.Display().empty()) << kind.program << " did not start";
    std::string const displayName =
        (kind.reached == Reached::AlsoOverTcp ? "localhost:" : ":") + display.Display();

    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
    ShellTest::Child game({std::string(RUX_BINARY_DIR) + "/src/rux", "--documents", dir.File("docs"), "--size",
                           "480x320", "--frames", "30"},
                          ShellTest::WindowEnvironment(displayName), toFile.Get());
    ASSERT_TRUE(game.Started());
    int const status = game.Wait(std::chrono::seconds(120));
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::StartsWith("Window run of " + bundle.string() + " ended after 30 frames (exit status 0)"))
        << printed;
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayKindRunTest, testing::ValuesIn(Kinds),
                         [](testing::TestParamInfo<DisplayKind> const& info) { return info.param.name; });

} // namespace
