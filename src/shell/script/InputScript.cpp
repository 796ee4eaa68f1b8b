/*
 * Turns the text of an input script into events kept in frame order, writes such events back as
 * text, and hands those of one frame to the app's delegate. Text arrives in pieces through
 * `ScriptReader`, which cuts it into lines and words, has `ParseLine` check them and sorts the
 * packed events once at the end. `FormatLine` and `ParseLine` are two halves of one format,
 * sharing the key and axis names, so a change to one needs the same change to the other. In a
 * replay, `QueueFrame` checks a frame's prompt answers and then feeds its events piece by piece,
 * pointers first. Errors in a script leave as `InputScriptError`, with the script's name and
 * mostly the line.
 */
#include "shell/script/InputScript.h"

#include "engine/core/KeyboardInput.h"
#include "shell/files/BoundedRead.h"
#include "shell/files/NumberText.h"
#include "util/EscapedText.h"
#include "util/FourCC.h"
#include "util/Utf8.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace App {

namespace {

// Each line here has to begin with '#' and end with a newline: `Write` puts this text at the head
// of a script, and `ScriptReader` must skip it as comments when it reads that script back.
std::string const ScriptHeader =
    "# Rux input script: one event per line, FRAME EVENT ARGUMENTS; '#' starts a comment.\n"
    "# FRAME is the frame (0 is the first) whose update the event comes before.\n"
    "#   key NAME down|up             NAME as the engine names keys: a, 1, spc, ret, esc, up, down, left, rght, f1\n"
    "#                                (the '#' key is written hash; a key whose symbol lies beyond ASCII is\n"
    "#                                written as its character's code point: U+00F6 for o umlaut)\n"
    "#   button JOYSTICK BUTTON down|up  a game controller's button (numbers from 0)\n"
    "#   axis JOYSTICK AXIS VALUE     AXIS x, y, z, r, u, v, dpdX or dpdY; VALUE -100 to 100\n"
    "#   pointer down|move|up X Y     the left mouse button: pixels, origin upper left, y downward\n"
    "#   prompt yes|no                the n-th prompt line answers the n-th yes/no prompt on this frame, a\n"
    "#                                frame after the one that opened it; a headless run answers \"no\" at\n"
    "#                                once to each prompt beyond the script's prompt lines\n"
    "#   end                          the run ends before this frame's update: a recording ends so, and a\n"
    "#                                replay of it ends there (unless --frames gives the run's length)\n"
    "# Events of one frame arrive in the order given.\n";

// Shared by `EndLine`, which looks for it as a line's second word, and `Write`, which puts it
// there, so that the two agree.
std::string const EndWord = "end";

// Not zero, so that the pointer made of it differs from a null one.
std::uint64_t const MouseIdentity = 1;

// The '#' key, whose own character would start a comment.
std::string const HashKeyName = "hash";

// A key as a script names it.
std::string KeyName(std::uint32_t code)
{
    // Asked first: a key that stands for a character has a code which `CodeName` would spell as
    // meaningless bytes. Zero means the code is no such key.
    if (char32_t const character = ZEngine::KeyboardInput::KeyCharacter(code); character != 0) {
        return ZUtil::CodePointName(character);
    }
    return code == '#' ? HashKeyName : CodeName(code);
}

// "U+00F6": the key of a character beyond ASCII, in the one spelling a
// recording gives it (upper-case digits, four at least, no zero before those).
bool CharacterKeyFromName(std::string const& name, std::uint32_t& code)
{
    // "U+" and four to six digits make 6 to 8 characters.
    if (name.size() < 6 || name.size() > 8 || name.compare(0, 2, "U+") != 0) {
        return false;
    }
    std::uint32_t value = 0;
    char const* const end = name.data() + name.size();
    // Reads the digits after "U+". On an error `value` stays 0, and the test below refuses the
    // name whatever key came of it.
    auto const [stop, error] = std::from_chars(name.data() + 2, end, value, 16);
    std::uint32_t const key = ZEngine::KeyboardInput::CharacterKey(value);
    // `stop != end` refuses "U+00FG", where reading stops at the G. Spelling the value again and
    // comparing refuses "U+00f6" and "U+000F6", which are read as the same number but are not the
    // one spelling, so a key has a single name in scripts.
    if (error != std::errc() || stop != end || key == 0 || ZUtil::CodePointName(value) != name) {
        return false;
    }
    code = key;
    return true;
}

// A script is read whole before the run; far more than hours of recorded play.
std::size_t const MaxScriptBytes = 64u << 20;

// Script text in a message: quoted, short.
std::string Quoted(std::string const& text) { return "\"" + ZUtil::Shortened(text) + "\""; }

// The start of a message about one line, as in "run.txt:12: ". A very long name is shortened, so
// that it cannot swamp the message.
std::string Where(std::string const& name, int line)
{
    return ZUtil::Shortened(name, 4096) + ":" + std::to_string(line) + ": ";
}

// Does not return, so the parsers below go on after a call to it as if the text were valid, with
// no result to pass back.
[[noreturn]] void Fail(std::string const& name, int line, std::string const& what)
{
    throw InputScriptError(Where(name, line) + what);
}

// The keys a script may name: those the engine has a name for, every
// printable ASCII character key but the upper-case letters (the window sends
// '%', which the engine shows no name for), and every key of a character
// beyond ASCII.
bool KeyFromName(std::string const& name, std::uint32_t& code)
{
    // Comes before `CodeFromName`, which would take these four letters for a four-character code.
    if (name == HashKeyName) {
        code = '#';
        return true;
    }
    if (CharacterKeyFromName(name, code)) {
        return true;
    }
    // Any one to four visible ASCII characters make a code, so this test alone would let through
    // names that are no key; the tests after it narrow them. `code` is already written when they
    // refuse one, and a caller must not use it then.
    if (!CodeFromName(name, code)) {
        return false;
    }
    // "a" and "%" pass on this alone. "A", or a longer name such as "spc", passes only if the
    // engine has a name for its code.
    bool const character = name.size() == 1 && !(name[0] >= 'A' && name[0] <= 'Z');
    return character || ZEngine::KeyboardInput::GetKeyName(code) != "Unknown";
}

// Compares with the list before packing, since `CodeFromName` would make a code of any short word.
// Case counts: "dpdX" is an axis, "dpdx" is not.
bool AxisFromName(std::string const& name, std::uint32_t& code)
{
    static char const* const axes[] = {"x", "y", "z", "r", "u", "v", "dpdX", "dpdY"};
    for (char const* axis : axes) {
        if (name == axis) {
            return CodeFromName(name, code);
        }
    }
    return false;
}

// The type asked for sets what is valid: a frame is read as 64 bits, a joystick as 32, a position
// as a double. `what` names the number in the message.
template <typename T>
T ParseNumber(std::string const& text, std::string const& what, std::string const& name, int line)
{
    T value{};
    if (!ParseNumberText(text, value)) {
        Fail(name, line, Quoted(text) + " is not a valid " + what);
    }
    return value;
}

// Leaves `down` as it was when the word is neither, so that the caller can quote the word in its
// own message.
bool ParseUpDown(std::string const& text, bool& down)
{
    if (text == "down" || text == "up") {
        down = text == "down";
        return true;
    }
    return false;
}

// The most words a line is read as: one more than the longest event has, so
// that a line of more words is refused as one of too many, whatever their
// number.
constexpr std::size_t MaxWords = 6;

// Makes an event of one line's words, of which there must be at least one, as the frame is read
// from `words[0]` unchecked. Keys, buttons and axes set only `event.device` and leave `event.kind`
// as a new `ScriptEvent` has it, so that has to be `Kind::Device`. The "end" line never comes
// here: `EndLine` takes it first.
ScriptEvent ParseLine(std::vector<std::string> const& words, std::string const& name, int line)
{
    // `count` includes the frame and the event's word: "12 key spc down" is 4. It must be called
    // before the later words are read, as it is what makes those indexes valid.
    auto const expect = [&](std::size_t count, char const* usage) {
        if (words.size() != count) {
            Fail(name, line, std::string("expected \"FRAME ") + usage + "\"");
        }
    };
    ScriptEvent event;
    event.line = line;
    event.frame = ParseNumber<std::uint64_t>(words[0], "frame number", name, line);
    if (words.size() < 2) {
        Fail(name, line, "an event is missing after the frame number");
    }
    std::string const& kind = words[1];
    bool down = false;
    if (kind == "key") {
        expect(4, "key NAME down|up");
        if (!KeyFromName(words[2], event.device.code)) {
            Fail(name, line, Quoted(words[2]) + " is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, U+00F6...)");
        }
        if (!ParseUpDown(words[3], down)) {
            Fail(name, line, "a key goes \"down\" or \"up\", not " + Quoted(words[3]));
        }
        event.device.kind = down ? DeviceEvent::Kind::KeyDown : DeviceEvent::Kind::KeyUp;
    } else if (kind == "button") {
        expect(5, "button JOYSTICK BUTTON down|up");
        event.device.joystick = ParseNumber<std::uint32_t>(words[2], "joystick number", name, line);
        event.device.code = ParseNumber<std::uint32_t>(words[3], "button number", name, line);
        if (!ParseUpDown(words[4], down)) {
            Fail(name, line, "a button goes \"down\" or \"up\", not " + Quoted(words[4]));
        }
        event.device.kind = down ? DeviceEvent::Kind::ButtonDown : DeviceEvent::Kind::ButtonUp;
    } else if (kind == "axis") {
        expect(5, "axis JOYSTICK AXIS VALUE");
        event.device.kind = DeviceEvent::Kind::AxisMoved;
        event.device.joystick = ParseNumber<std::uint32_t>(words[2], "joystick number", name, line);
        if (!AxisFromName(words[3], event.device.code)) {
            Fail(name, line, Quoted(words[3]) + " is not an axis name (x, y, z, r, u, v, dpdX or dpdY)");
        }
        event.device.value = ParseNumber<float>(words[4], "axis value", name, line);
        // The finite test is needed beside the range: a NaN compares false with 100 and would pass
        // it.
        if (!std::isfinite(event.device.value) || std::fabs(event.device.value) > 100.0f) {
            Fail(name, line, "an axis value lies between -100 and 100");
        }
    } else if (kind == "pointer") {
        expect(5, "pointer down|move|up X Y");
        event.kind = ScriptEvent::Kind::Pointer;
        std::string const& phase = words[2];
        if (phase == "down") {
            // The numbers 0, 1 and 2 are also the indexes of `phases` in `FormatLine` and the
            // values `Queue` casts to `TouchEvent::Kind`; all three must keep one order.
            event.pointer = 0;
        } else if (phase == "move") {
            event.pointer = 1;
        } else if (phase == "up") {
            event.pointer = 2;
        } else {
            Fail(name, line, "a pointer goes \"down\", \"move\" or \"up\", not " + Quoted(phase));
        }
        event.x = ParseNumber<double>(words[3], "x position", name, line);
        event.y = ParseNumber<double>(words[4], "y position", name, line);
        if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
            Fail(name, line, "a pointer position is a finite number of pixels");
        }
    } else if (kind == "prompt") {
        expect(3, "prompt yes|no");
        event.kind = ScriptEvent::Kind::Prompt;
        if (words[2] != "yes" && words[2] != "no") {
            Fail(name, line, "a prompt is answered \"yes\" or \"no\", not " + Quoted(words[2]));
        }
        event.yes = words[2] == "yes";
    } else {
        Fail(name, line, "unknown event " + Quoted(kind) + " (key, button, axis, pointer, prompt or end)");
    }
    return event;
}

// "FRAME end": the frame, once in a script.
std::uint64_t ParseEnd(std::vector<std::string> const& words, std::string const& name, int line, int endLine)
{
    if (words.size() != 2) {
        Fail(name, line, "expected \"FRAME end\"");
    }
    // Lines count from 1, so an `endLine` of 0 means that no end has been read yet.
    if (endLine != 0) {
        Fail(name, line, "a script ends once: its end is on line " + std::to_string(endLine));
    }
    return ParseNumber<std::uint64_t>(words[0], "frame number", name, line);
}

// Ten significant digits, without trailing zeros: 12.5 is written "12.5". That is enough to tell
// any two floats apart, so an axis value survives being written and read; a pointer's double is
// rounded, 1234.567890123 becoming "1234.56789".
std::string FormatNumber(double value)
{
    std::ostringstream out;
    out << std::setprecision(10) << value;
    return out.str();
}

} // namespace

// Spells a code's bytes from the highest to the lowest and skips the zero ones: 0x72676874 gives
// "rght", 0x61 gives "a", and 0 gives an empty name.
std::string CodeName(std::uint32_t code)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char const c = static_cast<char>((code >> shift) & 0xff);
        if (c != 0) {
            name.push_back(c);
        }
    }
    return name;
}

// Refuses a name of no characters or of more than four, and leaves `code` untouched then.
bool CodeFromName(std::string const& name, std::uint32_t& code)
{
    if (name.empty() || name.size() > 4) {
        return false;
    }
    for (char c : name) {
        // Bytes beyond ASCII fail here whether `char` is signed (they are negative, so below the
        // space) or not (they are above '~').
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    code = ZUtil::FourCC(name).GetValue();
    return true;
}

// One value for each pointer event, so that a down, its moves and its up belong to the same touch.
// It serves to be compared, not to be read through.
void* MousePointerIdentity() { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(MouseIdentity)); }

// Reads a script's text as it comes, a piece at a time: a line is kept only
// until it ends, and only up to its comment; the events are packed as they
// are read.
class ScriptReader {
public:
    explicit ScriptReader(std::string const& name) : m_Name(name) {}

    // Pieces may break anywhere: "3 key a do" and then "wn\n" give one line. What is unfinished at
    // the end of a piece stays in `m_Line`, `m_InComment` and `m_LineStarted` for the next.
    void Take(std::string_view piece)
    {
        // Counts comments and newlines too, and refuses the piece that passes the limit before
        // parsing any of it.
        m_Read += piece.size();
        if (m_Read > MaxScriptBytes) {
            throw InputScriptError(ZUtil::Shortened(m_Name, 4096) + ": cannot be read: it is larger than " +
                                   std::to_string(MaxScriptBytes) + " bytes");
        }
        while (!piece.empty()) {
            std::size_t const end = piece.find('\n');
            std::string_view const text = piece.substr(0, end);
            // Set even for text that is all comment, so that `Finish` ends a last line that has no
            // newline.
            m_LineStarted = true;
            if (!m_InComment) {
                // Without a '#', `hash` is `npos` and the whole text is appended. After one, the
                // rest of the line is dropped as it comes, so a long comment takes no memory.
                std::size_t const hash = text.find('#');
                m_InComment = hash != std::string_view::npos;
                m_Line.append(text.substr(0, hash));
            }
            if (end == std::string_view::npos) {
                return;
            }
            EndLine();
            piece.remove_prefix(end + 1);
        }
    }

    // To be called once, after the last `Take`.
    InputScript Finish()
    {
        if (m_LineStarted) {
            EndLine(); // the last line, without its newline
        }
        InputScript script;
        script.m_Name = m_Name;
        script.m_End = m_End;
        // Collected in file order and sorted once: a line at a time in place,
        // a script written backwards would take quadratic time.
        script.m_Events = m_Events.Sorted();
        // Checked only now, as the lines may come in any order and the end may stand before events
        // it rules out. The end's own frame counts as too late: with "100 end", an event on frame
        // 99 is kept and one on frame 100 is refused.
        if (m_End) {
            PackedEvents::Reader late = script.m_Events.At(*m_End);
            if (!late.AtEnd()) {
                ScriptEvent const event = late.Next();
                Fail(m_Name, event.line,
                     "frame " + std::to_string(event.frame) + " comes at or after the script's end (line " +
                         std::to_string(m_EndLine) + ": frame " + std::to_string(*m_End) +
                         "), so its event would never be played");
            }
        }
        return script;
    }

private:
    // Counts every line, blank and comment lines included, so that messages give the number an
    // editor shows. Then it readies the reader's state for the next line.
    void EndLine()
    {
        ++m_LineNumber;
        static char const* const space = " \t\n\v\f\r";
        m_Words.clear();
        // Stops at `MaxWords`, leaving the rest of the line unsplit. The '\r' among the spaces
        // lets a script with CRLF line ends be read.
        for (std::size_t at = 0; m_Words.size() < MaxWords;) {
            at = m_Line.find_first_not_of(space, at);
            if (at == std::string::npos) {
                break;
            }
            // The last word has no space after it: `find_first_of` gives `npos`, which is cut to
            // the line's size, and the next search then finds nothing and ends the loop.
            std::size_t const end = std::min(m_Line.find_first_of(space, at), m_Line.size());
            m_Words.emplace_back(m_Line, at, end - at);
            at = end;
        }
        if (m_Words.size() >= 2 && m_Words[1] == EndWord) {
            // `m_EndLine` still holds the earlier end's line here, which is how `ParseEnd` finds a
            // second one; it is set only afterwards.
            m_End = ParseEnd(m_Words, m_Name, m_LineNumber, m_EndLine);
            m_EndLine = m_LineNumber;
        } else if (!m_Words.empty()) {
            m_Events.Add(ParseLine(m_Words, m_Name, m_LineNumber));
        }
        m_Line.clear();
        m_InComment = false;
        m_LineStarted = false;
    }

    // A reference, so the name must outlive the reader; `Finish` copies it into the script.
    std::string const& m_Name;
    std::size_t m_Read = 0;
    std::string m_Line; // the line so far, up to its comment
    bool m_InComment = false;
    bool m_LineStarted = false;
    int m_LineNumber = 0;
    std::vector<std::string> m_Words;
    PackedEvents::Sorter m_Events;
    std::optional<std::uint64_t> m_End;
    int m_EndLine = 0;
};

// Reads to the end of the stream. The last piece is usually short, for which `read` fails though
// it delivered bytes; `gcount` keeps that piece from being lost and ends the loop once nothing
// more comes.
InputScript InputScript::Parse(std::istream& in, std::string const& name)
{
    ScriptReader reader(name);
    char buffer[16384];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        reader.Take(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
    }
    // The end of the text also fails the stream; only `bad` tells a real read error, which must
    // not pass for a shorter script.
    if (in.bad()) {
        throw InputScriptError(ZUtil::Shortened(name, 4096) + ": cannot be read");
    }
    return reader.Finish();
}

// Does for a file what `Parse` does for a stream, with the size limit also given to the file's
// reading.
InputScript InputScript::Load(std::string const& path)
{
    ScriptReader reader(path);
    bool missing = false;
    auto const take = [&reader](std::string_view piece) { reader.Take(piece); };
    if (std::optional<std::string> const why = ReadBoundedFileInPieces(path, MaxScriptBytes, take, &missing)) {
        throw InputScriptError(ZUtil::Shortened(path, 4096) + ": cannot be read: " + (missing ? "it is missing" : *why));
    }
    InputScript script = reader.Finish();
    // What reading and sorting held goes back to the system: the game's
    // threads allocate from arenas of their own and would never reuse it.
    ::malloc_trim(0);
    return script;
}

void InputScript::Add(ScriptEvent const& event)
{
    // Keep frame order; a later line of the same frame goes after the others.
    // A recording adds in frame order, so the common case only appends.
    if (m_Events.Size() == 0 || m_Events.GetLastFrame() <= event.frame) {
        m_Events.Append(event);
        return;
    }
    // An event earlier than the last one: the whole script is unpacked and sorted again, so each
    // such call costs as much as the script is long. With frames 3 and 7 held, adding 7 or 9
    // appends, while adding 5 comes here.
    PackedEvents::Sorter all;
    for (PackedEvents::Reader reader = m_Events.Begin(); !reader.AtEnd();) {
        all.Add(reader.Next());
    }
    all.Add(event);
    m_Events = all.Sorted();
}

// Unpacks every event into a new vector; walking a `Reader` avoids that memory.
std::vector<ScriptEvent> InputScript::GetEvents() const
{
    std::vector<ScriptEvent> events;
    events.reserve(m_Events.Size());
    for (PackedEvents::Reader reader = m_Events.Begin(); !reader.AtEnd();) {
        events.push_back(reader.Next());
    }
    return events;
}

// Gives nothing when the script has too few prompt lines.
std::optional<ScriptEvent> InputScript::GetPrompt(std::size_t n) const
{
    PackedEvents::Reader prompt = m_Events.AtPrompt(n);
    if (prompt.AtEnd()) {
        return std::nullopt;
    }
    return prompt.Next();
}

std::string const& InputScript::Header() { return ScriptHeader; }

// Gives the line without its newline, in the words `ParseLine` expects.
std::string InputScript::FormatLine(ScriptEvent const& event)
{
    std::string line = std::to_string(event.frame) + " ";
    switch (event.kind) {
    case ScriptEvent::Kind::Pointer: {
        static char const* const phases[] = {"down", "move", "up"};
        // The clamp keeps the index within `phases`: a phase outside 0 to 2 is written as the
        // nearest one.
        line += std::string("pointer ") + phases[std::clamp(event.pointer, 0, 2)] + " " + FormatNumber(event.x) +
                " " + FormatNumber(event.y);
        break;
    }
    case ScriptEvent::Kind::Prompt: line += event.yes ? "prompt yes" : "prompt no"; break;
    case ScriptEvent::Kind::Device: {
        DeviceEvent const& d = event.device;
        switch (d.kind) {
        case DeviceEvent::Kind::KeyDown: line += "key " + KeyName(d.code) + " down"; break;
        case DeviceEvent::Kind::KeyUp: line += "key " + KeyName(d.code) + " up"; break;
        case DeviceEvent::Kind::ButtonDown:
            line += "button " + std::to_string(d.joystick) + " " + std::to_string(d.code) + " down";
            break;
        case DeviceEvent::Kind::ButtonUp:
            line += "button " + std::to_string(d.joystick) + " " + std::to_string(d.code) + " up";
            break;
        case DeviceEvent::Kind::AxisMoved:
            line += "axis " + std::to_string(d.joystick) + " " + CodeName(d.code) + " " + FormatNumber(d.value);
            break;
        }
        break;
    }
    }
    return line;
}

void InputScript::SetEnd(std::uint64_t frame)
{
    m_End = frame;
    // Drops what lies at or after the end, since `Finish` would refuse the written script
    // otherwise.
    m_Events.Cut(m_Events.At(frame));
}

// The comment is split at its newlines and each line gets its own '#', or its second line would be
// read as an event.
void InputScript::Write(std::ostream& out, std::string const& comment) const
{
    out << ScriptHeader;
    std::istringstream lines(comment);
    for (std::string line; std::getline(lines, line);) {
        out << "# " << line << '\n';
    }
    for (PackedEvents::Reader reader = m_Events.Begin(); !reader.AtEnd();) {
        out << FormatLine(reader.Next()) << '\n';
    }
    if (m_End) {
        out << *m_End << ' ' << EndWord << '\n';
    }
}

void InputScript::QueueFrame(std::uint64_t frame, AppDelegate& shell, std::optional<std::size_t> promptsOpened) const
{
    PackedEvents::Reader const first = m_Events.At(frame);
    // Comes before anything is queued, so a frame refused here has fed the shell nothing. Without
    // a count the check is left out.
    if (promptsOpened) {
        CheckPromptsOpened(first, frame, *promptsOpened);
    }
    // `At` may stop at a later frame's event when this frame has none.
    if (first.AtEnd() || first.NextFrame() != frame) {
        return;
    }
    // A pass hands the game its touches before its keys, buttons and axes;
    // the pointer events go first, so that pieces reach the game as the
    // whole frame queued at once would.
    shell.FeedInput([frame, &shell, first, reader = first, pointers = true]() mutable {
        // One call queues up to `PieceEvents` events. `reader` and `pointers` belong to the
        // `mutable` lambda and keep their values between calls, so the next call resumes where
        // this one stopped.
        std::size_t queued = 0;
        while (queued < PieceEvents) {
            if (reader.AtEnd() || reader.NextFrame() != frame) {
                // The frame's end is met twice. For a key, a pointer down and a button, the first
                // pass queues the pointer, then the reader goes back to `first`, and the second
                // pass queues the key and the button.
                if (!pointers) {
                    break;
                }
                pointers = false;
                reader = first;
                continue;
            }
            ScriptEvent const event = reader.Next();
            // An event of the other pass is skipped and not counted, so a piece may read more
            // events than it queues.
            if ((event.kind == ScriptEvent::Kind::Pointer) == pointers) {
                Queue(event, shell);
                ++queued;
            }
        }
        // False once both passes are over and nothing was queued; a last, partly filled piece
        // still gives true.
        return queued != 0;
    });
}

void InputScript::Queue(ScriptEvent const& event, AppDelegate& shell)
{
    switch (event.kind) {
    case ScriptEvent::Kind::Device: shell.OnDeviceEvent(event.device); break;
    case ScriptEvent::Kind::Prompt: shell.OnPromptAnswer(event.yes); break;
    case ScriptEvent::Kind::Pointer: {
        TouchEvent touch;
        touch.touch = MousePointerIdentity();
        touch.type = static_cast<TouchEvent::Kind>(event.pointer);
        touch.x = event.x;
        touch.y = event.y;
        // Taken from the frame at 60 a second, not from a clock, so that each replay gives the
        // same times: frame 90 is 1.5.
        touch.timestamp = static_cast<double>(event.frame) / 60.0;
        shell.OnTouchEvent(touch);
        break;
    }
    }
}

// Takes the reader by value, so walking it leaves the caller's at the frame's first event.
void InputScript::CheckPromptsOpened(PackedEvents::Reader first, std::uint64_t frame, std::size_t promptsOpened) const
{
    // With two prompt lines on earlier frames, this frame's first one answers prompt 3, and is
    // refused if only 2 have opened.
    std::size_t answered = first.GetPromptsBefore(); // prompt lines before this frame's
    for (PackedEvents::Reader reader = first; !reader.AtEnd() && reader.NextFrame() == frame;) {
        ScriptEvent const event = reader.Next();
        if (event.kind != ScriptEvent::Kind::Prompt) {
            continue;
        }
        // The n-th prompt line answers the n-th prompt: given before that
        // prompt opens, the answer would reach no prompt, or the wrong one.
        if (++answered > promptsOpened) {
            throw InputScriptError(Where(m_Name, event.line) + "\"prompt " + (event.yes ? "yes" : "no") +
                                   "\" answers prompt " + std::to_string(answered) + ", which has not opened by frame " +
                                   std::to_string(frame) + " (" + std::to_string(promptsOpened) +
                                   " opened so far); give the answer a later frame");
        }
    }
}

// Turns one frame's live input into events, the reverse of `Queue`. Touches come first, as
// `QueueFrame` would feed them anyway, then devices, then prompt answers.
std::vector<ScriptEvent> InputScript::FromFrameInput(std::uint64_t frame, FrameInput const& input)
{
    std::vector<ScriptEvent> events;
    for (TouchEvent const& touch : input.touches) {
        if (touch.type < TouchEvent::Kind::Began || touch.type > TouchEvent::Kind::Ended) {
            continue; // the mouse makes no cancels
        }
        ScriptEvent event;
        event.frame = frame;
        event.kind = ScriptEvent::Kind::Pointer;
        event.pointer = static_cast<std::int32_t>(touch.type);
        event.x = touch.x;
        event.y = touch.y;
        events.push_back(event);
    }
    for (DeviceEvent const& device : input.devices) {
        ScriptEvent event;
        event.frame = frame;
        event.device = device;
        events.push_back(event);
    }
    // A window's answers replay on the frame that took them.
    for (bool const yes : {false, true}) {
        // Each answer is a flag, not a count: a frame gives at most one "no" and one "yes", in
        // that order.
        if (yes ? input.promptYes : input.promptNo) {
            ScriptEvent event;
            event.frame = frame;
            event.kind = ScriptEvent::Kind::Prompt;
            event.yes = yes;
            events.push_back(event);
        }
    }
    return events;
}

} // namespace App
