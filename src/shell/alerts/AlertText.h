#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The text of a message box, fitted to the screen: SDL's X11 box draws each
// line of its message unbroken, as wide as it is, and its box as tall as its
// lines, so a long message is wrapped, and one taller than the screen cut,
// before it is shown. Shared by the game and its box program.
namespace App {

// The longest message a box is given, in bytes: well within the longest
// argument a program may be started with (128 KiB on Linux), and more than
// the tallest screen holds.
inline constexpr std::size_t MaxAlertMessageBytes = 96 * 1024;

// A box's message: its paragraphs, each written out as the lines of the log
// are (ZUtil::WrittenOut), so that what one echoes (a folder's name with a
// newline or a reordering mark in it) reads as it does in the line, and a
// blank line between them. Past MaxAlertMessageBytes it is cut, between
// characters, as ZUtil::Shortened cuts ("... (N bytes)", N the paragraph's
// length); the paragraphs after that one are left out.
std::string AlertMessage(std::vector<std::string> const& paragraphs);

// The longest line a box may hold, in characters: readable on a wide screen.
inline constexpr std::size_t MaxAlertColumns = 72;
// The fewest a box holds, however narrow the screen says it is.
inline constexpr std::size_t MinAlertColumns = 20;

// How much larger than at 96 dots per inch a box is drawn at dpi (0 when
// unknown): never smaller.
float AlertScale(float dpi);

// The room a box has on a screen whose usable area is that many pixels
// across and down: what the window manager's frame and a margin around the
// box leave of it.
int AlertRoom(int usablePixels);

// How many characters fit across a box on a screen whose narrowest display
// is usableWidth pixels wide at dpi dots per inch (0 when unknown: 96).
// Sized for the box's 12-point font with room for wide letters and the
// box's margins, so that a box of that many characters is narrower than
// the screen.
std::size_t AlertColumns(int usableWidth, float dpi);

// How many lines of its text SDL's X11 box holds on a screen whose lowest
// display is usableHeight pixels tall at dpi dots per inch (0 when unknown:
// 96), its buttons and frame beneath them: sized for its 12-point core font
// with room for a server that draws it larger than 96 dpi says.
std::size_t SdlAlertLines(int usableHeight, float dpi);

// The lines of the text, split at its line breaks (one empty line for
// empty text); they point into the text.
std::vector<std::string_view> AlertLines(std::string_view text);

// The text with line breaks put in so that no line is wider than columns
// characters (UTF-8 characters, not bytes); nothing is taken out, so that
// two texts read apart however they are wrapped (a text with blank lines
// and no single line breaks of its own, as AlertMessage makes, is the
// wrapped one without its single breaks). A line is broken after the first
// space of a run, which ends the line unseen and is not counted: the rest of
// the run starts the next line, where it shows. A word longer than a line
// (a file's path) is broken after a '/' where it has one far enough in, else
// at the column.
std::string WrapAlertText(std::string const& text, std::size_t columns);

// The mark that ends a box whose text goes on past what its screen holds:
// how many of its lines are not shown and, where the game's output holds
// the whole text (an error's), that it does.
std::string AlertCutMark(std::size_t hiddenLines, bool inTheOutput);

// The lines, at most maxLines of them (at least one): where there are more,
// the first of them, then the lines wrap makes of the mark that says how
// many are not shown.
std::vector<std::string> CutAlertLines(std::vector<std::string> lines, std::size_t maxLines, bool inTheOutput,
                                       std::function<std::vector<std::string>(std::string const&)> const& wrap);

} // namespace App
