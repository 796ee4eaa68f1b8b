#include "shell/alerts/AlertText.h"

#include "util/EscapedText.h"

#include <algorithm>
#include <vector>

namespace App {

namespace {

// A character of the box's font at 96 dpi, wide letters and all, in pixels.
constexpr float CharacterWidthAt96Dpi = 10.0f;
// What the window manager's frame and a margin take of the screen.
constexpr float ScreenShare = 0.9f;
constexpr int BoxMargins = 40;
// SDL's X11 box at 96 dpi: a line of its text (a 12-point core font is 16
// pixels tall there; 75-dpi fonts draw it in 15 with the spacing), and its
// margins and buttons, in pixels.
constexpr float SdlLineAt96Dpi = 20.0f;
constexpr float SdlFrameAt96Dpi = 100.0f;

// Room left for the mark that ends a cut message.
constexpr std::size_t CutMarkBytes = 64;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The characters (not bytes) of UTF-8 text.
std::size_t Width(std::string const& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// Whether the piece fits a line of that many columns: a space that ends it
// (where the line is broken) is not seen.
bool Fits(std::string const& piece, std::size_t columns)
{
    std::size_t const seen = Width(piece) - (!piece.empty() && piece.back() == ' ' ? 1 : 0);
    return seen <= columns;
}

// The byte offset just past the first `count` characters of text.
std::size_t OffsetOf(std::string const& text, std::size_t count)
{
    std::size_t offset = 0;
    for (std::size_t seen = 0; offset < text.size(); ++offset) {
        if (!IsContinuationByte(text[offset]) && seen++ == count) {
            break;
        }
    }
    return offset;
}

// Cuts the first line's worth off a piece wider than a line: after its last
// '/' in the second half of the line, else at the column.
std::string CutWord(std::string& word, std::size_t columns)
{
    std::size_t cut = OffsetOf(word, columns);
    std::size_t const slash = word.rfind('/', cut - 1);
    if (slash != std::string::npos && Width(word.substr(0, slash + 1)) > columns / 2) {
        cut = slash + 1;
    }
    std::string piece = word.substr(0, cut);
    word.erase(0, cut);
    return piece;
}

// The line in pieces a break may come after: each ends with the first
// space of a run (none at the line's start), the rest of the run starting
// the next.
std::vector<std::string> BreakablePieces(std::string const& line)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at = 1; at < line.size(); ++at) {
        if (line[at] == ' ' && line[at - 1] != ' ') {
            pieces.push_back(line.substr(start, at + 1 - start));
            start = at + 1;
        }
    }
    if (start < line.size()) {
        pieces.push_back(line.substr(start));
    }
    return pieces;
}

void WrapLine(std::string const& line, std::size_t columns, std::string& out)
{
    std::string current;
    for (std::string piece : BreakablePieces(line)) {
        if (!current.empty() && Fits(current + piece, columns)) {
            current += piece;
            continue;
        }
        if (!current.empty()) {
            out += current + "\n";
            current.clear();
        }
        while (!Fits(piece, columns)) {
            out += CutWord(piece, columns) + "\n";
        }
        current = piece;
    }
    out += current;
}

} // namespace

std::string AlertMessage(std::vector<std::string> const& paragraphs)
{
    std::string message;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        std::string const separator = i > 0 ? "\n\n" : "";
        std::string const paragraph = ZUtil::WrittenOut(paragraphs[i]);
        if (message.size() + separator.size() + paragraph.size() <= MaxAlertMessageBytes) {
            message += separator + paragraph;
            continue;
        }
        // As much as fits, whole characters and escapes only, and how long it was.
        message += separator;
        std::string cut(MaxAlertMessageBytes - std::min(message.size() + CutMarkBytes, MaxAlertMessageBytes), '\0');
        cut.resize(ZUtil::WriteOutInto(paragraphs[i], cut.data(), cut.size()));
        return message + cut + "... (" + std::to_string(paragraphs[i].size()) + " bytes)";
    }
    return message;
}

float AlertScale(float dpi) { return dpi > 96.0f ? dpi / 96.0f : 1.0f; }

int AlertRoom(int usablePixels) { return static_cast<int>(static_cast<float>(usablePixels) * ScreenShare) - BoxMargins; }

std::size_t AlertColumns(int usableWidth, float dpi)
{
    float const fits = static_cast<float>(AlertRoom(usableWidth)) / (CharacterWidthAt96Dpi * AlertScale(dpi));
    if (!(fits > static_cast<float>(MinAlertColumns))) { // a NaN too
        return MinAlertColumns;
    }
    return std::min(static_cast<std::size_t>(fits), MaxAlertColumns);
}

std::size_t SdlAlertLines(int usableHeight, float dpi)
{
    float const scale = AlertScale(dpi);
    float const fits = (static_cast<float>(AlertRoom(usableHeight)) - SdlFrameAt96Dpi * scale) / (SdlLineAt96Dpi * scale);
    return fits >= 1.0f ? static_cast<std::size_t>(fits) : 1; // a NaN too
}

std::vector<std::string_view> AlertLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        std::size_t const end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        if (end == text.size()) {
            return lines;
        }
        at = end + 1;
    }
}

std::string WrapAlertText(std::string const& text, std::size_t columns)
{
    columns = std::max<std::size_t>(columns, 1);
    std::string out;
    std::vector<std::string_view> const lines = AlertLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i > 0 ? "\n" : "";
        WrapLine(std::string(lines[i]), columns, out);
    }
    return out;
}

std::string AlertCutMark(std::size_t hiddenLines, bool inTheOutput)
{
    return "[" + std::to_string(hiddenLines) + (hiddenLines == 1 ? " more line is" : " more lines are") +
           " not shown" + (inTheOutput ? ": the game's output has the whole text." : ".") + "]";
}

std::vector<std::string> CutAlertLines(std::vector<std::string> lines, std::size_t maxLines, bool inTheOutput,
                                       std::function<std::vector<std::string>(std::string const&)> const& wrap)
{
    maxLines = std::max<std::size_t>(maxLines, 1);
    if (lines.size() <= maxLines) {
        return lines;
    }
    // Fewer lines kept each pass, until they and the mark for the rest fit.
    std::size_t kept = maxLines;
    std::vector<std::string> mark;
    for (;;) {
        mark = wrap(AlertCutMark(lines.size() - kept, inTheOutput));
        if (kept + mark.size() <= maxLines || kept == 0) {
            break;
        }
        kept = maxLines - std::min(mark.size(), maxLines);
    }
    lines.resize(kept);
    lines.insert(lines.end(), mark.begin(), mark.end());
    lines.resize(std::min(lines.size(), maxLines));
    return lines;
}

} // namespace App
