#pragma once

#include "shell/app/AppDelegate.h"
#include "shell/script/PackedEvents.h"
#include "shell/script/ScriptEvent.h"
#include "util/Exceptions.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace App {

// A script that cannot be read: the message names the file and the line.
class InputScriptError : public ZUtil::Error {
public:
    using ZUtil::Error::Error;
};

// Input scripts: small text files of timed input events, written by hand or
// recorded from a window session (rux --record), replayed by headless runs
// (rux --script). One event per line, FRAME EVENT ARGUMENTS, '#' starts a
// comment; FRAME counts the frames that advanced one step, 0 being the first,
// and the event reaches the game before that frame's update:
//   FRAME key NAME down|up              NAME as the engine names keys: a, spc, ret, rght, f1;
//                                       the '#' key is written hash, a key whose symbol lies
//                                       beyond ASCII its character's code point (U+00F6);
//                                       an unknown name is refused
//   FRAME button JOYSTICK BUTTON down|up
//   FRAME axis JOYSTICK AXIS VALUE      AXIS x, y, z, r, u, v, dpdX, dpdY; VALUE -100 to 100
//   FRAME pointer down|move|up X Y      pixels, origin upper left, y downward
//   FRAME prompt yes|no                 the n-th prompt line answers the n-th prompt shown,
//                                       on a frame after the one that opened it
//   FRAME end                           the run ends before this frame's update (a
//                                       recording's last line); at most one, after every event
// Write puts this description at the top of every file it writes.
class InputScript {
public:
    // Reads a script; throws InputScriptError naming `name` and the line,
    // and for a script larger than a script file may be.
    static InputScript Parse(std::istream& in, std::string const& name);
    // Reads a script file, a piece at a time; an unreadable file throws
    // InputScriptError too.
    static InputScript Load(std::string const& path);

    // Adds one event after those of its frame; at the end (a recording's
    // case) it costs no more than an append.
    void Add(ScriptEvent const& event);
    // In frame order; events of one frame keep the order they were given in.
    // Unpacked: a whole ScriptEvent each.
    std::vector<ScriptEvent> GetEvents() const;
    std::size_t GetEventCount() const { return m_Events.Size(); }
    // The n-th prompt line (from 0) in frame order, if there is one.
    std::optional<ScriptEvent> GetPrompt(std::size_t n) const;

    // The frame the run ends before, when the script says (its end line).
    std::optional<std::uint64_t> GetEnd() const { return m_End; }
    // Events at or after that frame go: the run that took them had ended.
    void SetEnd(std::uint64_t frame);

    // The header, the comment's lines (each after "# "), the events, the end.
    void Write(std::ostream& out, std::string const& comment = {}) const;
    static std::string FormatLine(ScriptEvent const& event);
    static std::string const& Header();

    // The most events a frame queues into the shell at a time.
    static constexpr std::size_t PieceEvents = 4096;

    // Queues the events of one frame into the shell, as the window would,
    // for its next pass: fed PieceEvents at a time as the pass hands them to
    // the game, so that a frame of millions holds no more than that many in
    // the shell's queue. The script must outlive that pass.
    // promptsOpened, when known, is how many prompts the game has opened
    // before this frame: a prompt line whose prompt has not opened yet throws
    // InputScriptError naming the line, since its answer would reach no
    // prompt (or a later one) and the replay would silently differ.
    void QueueFrame(std::uint64_t frame, AppDelegate& shell,
                    std::optional<std::size_t> promptsOpened = std::nullopt) const;

    // The events a frame took, as script events of that frame.
    static std::vector<ScriptEvent> FromFrameInput(std::uint64_t frame, FrameInput const& input);

private:
    friend class ScriptReader;

    static void Queue(ScriptEvent const& event, AppDelegate& shell);
    void CheckPromptsOpened(PackedEvents::Reader first, std::uint64_t frame, std::size_t promptsOpened) const;

    std::string m_Name = "the script";
    PackedEvents m_Events; // in frame order
    std::optional<std::uint64_t> m_End;
};

// The text of an engine key or axis identifier ("spc", "x") and back.
std::string CodeName(std::uint32_t code);
// False when the text is not 1 to 4 printable characters.
bool CodeFromName(std::string const& name, std::uint32_t& code);

// The identity of the desktop's one pointer (the mouse, or a script's).
void* MousePointerIdentity();

} // namespace App
