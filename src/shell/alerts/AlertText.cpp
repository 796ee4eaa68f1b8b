#include "shell/alerts/AlertText.h"

#include "util/EscapedText.h"

#include <algorithm>
#include <vector>

namespace App {

namespace {

// A character of the box's font at 96 dpi, wide letters and all, in pixels.
constexpr float CharacterWidthAt96Dpi = 10.0f;
// What the box's frame and margins take of the screen's width.
constexpr float ScreenShare = 0.9f;
constexpr int BoxMargins = 40;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The characters (not bytes) of UTF-8 text.
std::size_t Width(std::string const& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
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

// Cuts the first line's worth off a word wider than a line: after its last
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

void WrapLine(std::string const& line, std::size_t columns, std::string& out)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t const start = line.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        std::size_t const end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    std::string current;
    for (std::string word : words) {
        if (!current.empty() && Width(current) + 1 + Width(word) <= columns) {
            current += " " + word;
            continue;
        }
        if (!current.empty()) {
            out += current + "\n";
            current.clear();
        }
        while (Width(word) > columns) {
            out += CutWord(word, columns) + "\n";
        }
        current = word;
    }
    out += current;
}

} // namespace

std::string AlertMessage(std::vector<std::string> const& paragraphs)
{
    std::string message;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        message += (i > 0 ? "\n\n" : "") + ZUtil::WrittenOut(paragraphs[i]);
    }
    return message;
}

float AlertScale(float dpi) { return dpi > 96.0f ? dpi / 96.0f : 1.0f; }

std::size_t AlertColumns(int usableWidth, float dpi)
{
    float const scale = AlertScale(dpi);
    float const fits = (static_cast<float>(usableWidth) * ScreenShare - BoxMargins) / (CharacterWidthAt96Dpi * scale);
    if (!(fits > static_cast<float>(MinAlertColumns))) { // a NaN too
        return MinAlertColumns;
    }
    return std::min(static_cast<std::size_t>(fits), MaxAlertColumns);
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

} // namespace App
