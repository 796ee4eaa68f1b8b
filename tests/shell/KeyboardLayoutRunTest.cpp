// The real program in a window on a virtual X server set to another
// keyboard layout (German, French, Russian), typed on through the server as a
// player types: the letters, signs and dead keys of that layout reach the
// game, so its recording holds them, and a replay reads them back.
#include "ProcessHelpers.h"
#include "shell/script/InputScript.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <X11/keysym.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ShellTest::Child;
using ShellTest::FramesRecorded;
using ShellTest::GameWindowRun;
using ShellTest::WaitFor;
using ShellTest::WindowPatience;

struct LayoutKey {
    KeySym symbol; // as the layout gives it without a modifier
    char const* name; // as the recording names the key
};

struct Layout {
    char const* name;
    std::vector<LayoutKey> keys;
};

void PrintTo(Layout const& layout, std::ostream* out) { *out << layout.name; }

// A dead key has no symbol for the game: it is taken as the US key at its place.
std::vector<Layout> const Layouts = {
    {"de",
     {{XK_odiaeresis, "U+00F6"},
      {XK_adiaeresis, "U+00E4"},
      {XK_udiaeresis, "U+00FC"},
      {XK_ssharp, "U+00DF"},
      {XK_dead_circumflex, "`"},
      {XK_dead_acute, "="}}},
    {"fr", {{XK_ugrave, "U+00F9"}, {XK_twosuperior, "U+00B2"}, {XK_a, "a"}}},
    {"ru", {{XK_Cyrillic_ya, "U+044F"}}},
};

// The event and end lines of a script file, a line each as the script writes them.
std::vector<std::string> EventLines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

class KeyboardLayoutRunTest : public ShellTest::GameDisplayTest, public testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        if (setxkbmap.empty()) {
            GTEST_SKIP() << "setxkbmap is not installed (Debian package x11-xkb-utils, installed by "
                            "tools/install-deps.sh)";
        }
        GameDisplayTest::SetUp();
    }

    std::string const setxkbmap = ShellTest::FindProgram("setxkbmap");
    TestSupport::TempDir dir;
};

TEST_P(KeyboardLayoutRunTest, EveryKeyOfTheLayoutIsRecordedAndReadsBackForAReplay)
{
    Layout const& layout = GetParam();
    Child setLayout({setxkbmap, "-display", ":" + display->Display(), layout.name}, {});
    ASSERT_TRUE(setLayout.Started());
    ASSERT_EQ(setLayout.Wait(WindowPatience), 0) << "setxkbmap could not set the layout " << layout.name;
    // A client that reads the keys of the new layout.
    ShellTest::OutsideClient const typist(display->Display());
    ASSERT_TRUE(typist.IsOpen());

    GameWindowRun game(*display, dir.Path());
    auto const drawing = [&] {
        Window const window = outside->GameWindow();
        return window != 0 && outside->MappedSize(window) && game.NewestFrame() >= 20;
    };
    ASSERT_TRUE(game.Process().Started() && WaitFor(drawing, WindowPatience)) << "the game drew nothing";
    for (LayoutKey const& key : layout.keys) {
        ASSERT_TRUE(typist.Type(key.symbol)) << "the layout " << layout.name << " has no key for " << key.name;
    }
    EXPECT_TRUE(game.DrawsOn()) << "the game stopped drawing";
    ASSERT_EQ(game.Quit(), 0) << game.Printed();

    std::string const recording = game.Recording();
    for (LayoutKey const& key : layout.keys) {
        for (char const* edge : {" down", " up"}) {
            EXPECT_EQ(FramesRecorded(recording, std::string("key ") + key.name + edge).size(), 1u)
                << key.name << edge << " was not taken:\n"
                << recording;
        }
    }
    // The replay reads every event back as it was recorded.
    App::InputScript const replay = App::InputScript::Load((dir.Path() / "recording.txt").string());
    std::vector<std::string> replayed;
    for (App::ScriptEvent const& event : replay.GetEvents()) {
        replayed.push_back(App::InputScript::FormatLine(event));
    }
    ASSERT_TRUE(replay.GetEnd()) << "the recording does not end where the run did";
    replayed.push_back(std::to_string(*replay.GetEnd()) + " end");
    EXPECT_EQ(replayed, EventLines(recording));
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayoutRunTest, testing::ValuesIn(Layouts),
                         [](testing::TestParamInfo<Layout> const& info) { return std::string(info.param.name); });

} // namespace
