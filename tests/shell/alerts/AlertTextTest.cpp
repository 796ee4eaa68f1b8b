// A message box's text is wrapped to fit the screen (SDL's X11 box draws each
// line of its message as wide as it is) and cut to its height, and two texts
// that differ give two boxes that differ.
#include "shell/alerts/AlertText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using App::AlertColumns;
using App::CutAlertLines;
using App::WrapAlertText;

TEST(AlertTextTest, LinesAreWrappedAtSpacesAndLongWordsAreBrokenToFit)
{
    struct Case {
        char const* name;
        std::string text;
        std::size_t columns;
        std::string wrapped;
    };
    Case const cases[] = {
        {"short", "Leave the game?", 20, "Leave the game?"},
        {"exactly the width", "one two three", 13, "one two three"},
        // The space a line is broken at ends it, unseen and not counted.
        {"at spaces", "The save file is damaged and cannot be used.", 16,
         "The save file is \ndamaged and \ncannot be used."},
        // The rest of a run of spaces starts the next line, where it shows.
        {"a run of spaces broken", "aaa    bbb", 6, "aaa \n   bbb"},
        {"a run of spaces kept on the line", "a   b", 6, "a   b"},
        {"leading and trailing spaces kept", "  ab  ", 10, "  ab  "},
        {"line breaks kept, each line wrapped", "first line here\n\nsecond", 10, "first line \nhere\n\nsecond"},
        {"a path broken after a slash", "in /home/player/.local/share/rux now", 16,
         "in \n/home/player/\n.local/share/rux \nnow"},
        {"a word without a slash broken at the column", "abcdefghijklmnopqrstuvwxyz", 10,
         "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"a slash too near the start is not used", "/abcdefghijklmnop", 8, "/abcdefg\nhijklmno\np"},
        // Characters, not bytes: "é" is two bytes, and is never split.
        {"UTF-8 counted by characters", "été été été", 7, "été été \nété"},
        {"UTF-8 word broken between characters", "ééééé", 2, "éé\néé\né"},
        {"empty", "", 10, ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(WrapAlertText(c.text, c.columns), c.wrapped) << c.name;
    }
}

TEST(AlertTextTest, TheColumnsFollowTheScreensWidthWithinReadableBounds)
{
    struct Case {
        int width;
        float dpi;
        std::size_t columns;
    };
    Case const cases[] = {
        {1366, 0.0f, App::MaxAlertColumns},  // a wide screen: readable lines
        {640, 0.0f, 53},                     // (640 * 0.9 - 40) / 10
        {640, 192.0f, 26},                   // twice the pixels per letter
        {640, 72.0f, 53},                    // a low figure counts as 96
        {200, 96.0f, App::MinAlertColumns},  // never fewer than this
        {0, 96.0f, App::MinAlertColumns},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(AlertColumns(c.width, c.dpi), c.columns) << c.width << " pixels at " << c.dpi << " dpi";
    }
}

// A text taller than the box may be keeps its first lines, and its last
// ones say how many more there are (and, for an error, where they all are):
// the box never holds more lines than it may.
TEST(AlertTextTest, ATextTallerThanTheBoxIsCutWithAMarkThatSaysHowMuchIsLeftOut)
{
    std::vector<std::string> const six{"1", "2", "3", "4", "5", "6"};
    auto const oneLine = [](std::string const& mark) { return std::vector<std::string>{mark}; };
    auto const twoLines = [](std::string const& mark) { return std::vector<std::string>{mark, "(more)"}; };
    struct Case {
        char const* name;
        std::size_t maxLines;
        bool inTheOutput;
        std::function<std::vector<std::string>(std::string const&)> wrap;
        std::vector<std::string> shown;
    };
    Case const cases[] = {
        {"room for all", 6, false, oneLine, six},
        {"one line short", 5, false, oneLine, {"1", "2", "3", "4", "[2 more lines are not shown.]"}},
        {"an error's", 5, true, oneLine,
         {"1", "2", "3", "4", "[2 more lines are not shown: the game's output has the whole text.]"}},
        {"a mark of two lines", 5, false, twoLines, {"1", "2", "3", "[3 more lines are not shown.]", "(more)"}},
        {"one line left out", 2, false, oneLine, {"1", "[5 more lines are not shown.]"}},
        {"room for the mark alone", 1, false, oneLine, {"[6 more lines are not shown.]"}},
        {"no room: the mark's start", 0, false, twoLines, {"[6 more lines are not shown.]"}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(CutAlertLines(six, c.maxLines, c.inTheOutput, c.wrap), c.shown) << c.name;
    }
    EXPECT_EQ(App::AlertCutMark(1, false), "[1 more line is not shown.]");
}

// The docs' cap: a message of 96 KiB is given whole; one a byte longer is
// cut to within it, saying how long it was.
TEST(AlertTextTest, AMessageOf96KiBIsGivenWholeAndOneAByteLongerIsCut)
{
    constexpr std::size_t Cap = 96 * 1024;
    std::string const atTheCap(Cap, 'a');
    EXPECT_EQ(App::AlertMessage({atTheCap}), atTheCap);
    std::string const cut = App::AlertMessage({atTheCap + "a"});
    EXPECT_LE(cut.size(), Cap);
    std::string const mark = "a... (" + std::to_string(Cap + 1) + " bytes)";
    ASSERT_GE(cut.size(), mark.size());
    EXPECT_EQ(cut.substr(cut.size() - mark.size()), mark);
}

} // namespace
