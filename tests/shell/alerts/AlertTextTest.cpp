// A message box's text is wrapped to fit the screen: SDL's X11 box draws each
// line of its message as wide as it is.
#include "shell/alerts/AlertText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using App::AlertColumns;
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
        {"at spaces", "The save file is damaged and cannot be used.", 16,
         "The save file is\ndamaged and\ncannot be used."},
        {"the breaking spaces go", "aaa    bbb", 4, "aaa\nbbb"},
        {"line breaks kept, each line wrapped", "first line here\n\nsecond", 10, "first line\nhere\n\nsecond"},
        {"a path broken after a slash", "in /home/player/.local/share/rux now", 16,
         "in\n/home/player/\n.local/share/rux\nnow"},
        {"a word without a slash broken at the column", "abcdefghijklmnopqrstuvwxyz", 10,
         "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"a slash too near the start is not used", "/abcdefghijklmnop", 8, "/abcdefg\nhijklmno\np"},
        // Characters, not bytes: "é" is two bytes, and is never split.
        {"UTF-8 counted by characters", "été été été", 7, "été été\nété"},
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

} // namespace
