#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text of a message box, fitted to the screen: SDL's X11 box draws each
// line of its message unbroken, as wide as it is, so a long message is
// wrapped before it is shown. Shared by the game and its box program.
namespace App {

// A box's message: its paragraphs, each written out as the lines of the log
// are (ZUtil::WrittenOut), so that what one echoes (a folder's name with a
// newline or a reordering mark in it) reads as it does in the line, and a
// blank line between them.
std::string AlertMessage(std::vector<std::string> const& paragraphs);

// The longest line a box may hold, in characters: readable on a wide screen.
inline constexpr std::size_t MaxAlertColumns = 72;
// The fewest a box holds, however narrow the screen says it is.
inline constexpr std::size_t MinAlertColumns = 20;

// How much larger than at 96 dots per inch a box is drawn at dpi (0 when
// unknown): never smaller.
float AlertScale(float dpi);

// How many characters fit across a box on a screen whose narrowest display
// is usableWidth pixels wide at dpi dots per inch (0 when unknown: 96).
// Sized for the box's 12-point font with room for wide letters and the
// box's margins, so that a box of that many characters is narrower than
// the screen.
std::size_t AlertColumns(int usableWidth, float dpi);

// The lines of the text, split at its line breaks (one empty line for
// empty text); they point into the text.
std::vector<std::string_view> AlertLines(std::string_view text);

// The text with each line wrapped at spaces to at most columns characters
// (UTF-8 characters, not bytes). A word longer than a line (a file's path)
// is broken after a '/' where it has one far enough in, else at the column.
// Line breaks already in the text are kept; the spaces where a line is
// broken go.
std::string WrapAlertText(std::string const& text, std::size_t columns);

} // namespace App
