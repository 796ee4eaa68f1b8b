#pragma once

// The real program in a window on a virtual X server, playing the sample's
// first level: every level of its bundle is that one, so the start leads
// straight there. It prints the frames it shows each second, and its
// screenshot of frame 30 says the level is being drawn. Include it after
// gtest: X11's headers define None and Bool.
#include "ProcessHelpers.h"
#include "VirtualDisplay.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ShellTest {

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it.
inline constexpr std::chrono::seconds LevelRunPatience{180};

inline fs::path const LevelRunSample = fs::path(RUX_BINARY_DIR) / "bundle";

// Why no such run can be had here; none when it can.
inline std::optional<std::string> WhyNoLevelWindowRun()
{
    if (FindProgram("Xvfb").empty()) {
        return "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(LevelRunSample / "Media/project.pgame")) {
        return "the sample game is not built into " + LevelRunSample.string() + ": nothing to run";
    }
    return std::nullopt;
}

class LevelWindowRun {
public:
    // Started with these arguments besides its own, at 480x320, writing a
    // screenshot every screenshotEvery frames (a divisor of 30).
    explicit LevelWindowRun(std::vector<std::string> const& arguments = {}, int screenshotEvery = 30)
        : m_Display(FindProgram("Xvfb")), m_ToFile(Output(), WithErrors{})
    {
        fs::path const bundle = BundleWhereEveryLevelIs(LevelRunSample, m_Dir.Path() / "only-w1-1", "w1-1");
        std::vector<std::string> argv{std::string(RUX_BINARY_DIR) + "/src/rux", "--bundle", bundle.string(),
                                      "--documents", m_Dir.File("docs"), "--size", "480x320", "--fps",
                                      "--screenshot", Shots().string() + "@" + std::to_string(screenshotEvery)};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (!m_Display.Display().empty()) {
            m_Game = std::make_unique<Child>(argv, WindowEnvironment(m_Display), m_ToFile.Get());
        }
    }

    // Waits until the level is drawn and finds the window; false when the
    // run never got there (why is in what it printed).
    bool WaitUntilPlaying()
    {
        if (!m_Game || !m_Game->Started() ||
            !WaitFor([this] { return fs::exists(FramePath(Shots(), 30)) || !m_Game->Running(); }, LevelRunPatience)) {
            return false;
        }
        m_Window = OutsideClient(m_Display.Display()).GameWindow();
        return m_Window != 0;
    }

    Child& Game() { return *m_Game; }
    std::string const& DisplayName() const { return m_Display.Display(); }
    Window GameWindow() const { return m_Window; }
    TestSupport::TempDir const& Dir() const { return m_Dir; }
    std::string Printed() const { return FileBytes(Output()); }
    // The frames shown since the run had printed `printed` bytes.
    int FramesShownSince(std::size_t printed) const { return FramesCountedAfter(Printed(), printed); }
    // The screenshots written so far.
    int Screenshots() const
    {
        std::error_code error;
        auto const files = fs::directory_iterator(Shots(), error);
        return error ? 0 : static_cast<int>(std::distance(files, fs::directory_iterator()));
    }

private:
    std::string Output() const { return m_Dir.File("output.txt"); }
    fs::path Shots() const { return m_Dir.Path() / "shots"; }

    TestSupport::TempDir m_Dir;
    VirtualDisplay m_Display;
    OutputTo m_ToFile;
    std::unique_ptr<Child> m_Game;
    Window m_Window = 0;
};

} // namespace ShellTest
