#pragma once

#include <cstdint>
#include <string>

namespace App {

// The exit status of a window run whose display went away: its connection
// broken (the game's client killed from outside, as xkill and a window
// manager's kill do, or the X server ended; on native Wayland the compositor
// ended, or closed the game's connection).
inline constexpr int DisplayLostExitStatus = 3;

// The display's loss ends the process in place, from the thread that met it,
// which never returns into the library that found it: no thread waits on the
// dead connection or goes on with a connection its library gave up, and what
// the game committed before is whole on disk, since its stores commit
// atomically. What is said then is prepared beforehand and kept without
// locks: another thread may hold any lock at that moment (the game mutex,
// waiting inside X, say).

// Prepares what a window run of the bundle (the paths as they are), keeping its progress in the
// documents folder (and its screenshots, if any, in screenshotDir), says as
// it ends so, for a new run, naming the display DISPLAY names (and for a
// Wayland loss the one WAYLAND_DISPLAY names). Until the game is launched it says that the game
// did not start.
void PrepareDisplayLossEnding(std::string const& bundlePath, std::string const& documentsPath,
                              std::string const& screenshotDir);

// From the game's launch on, the ending says the game ended without its
// shutdown, and what of its progress is on disk.
void LeaveDisplayLossToTheGame();

// The frames drawn and screenshots written so far, for the closing line.
// Any thread.
void NoteFramesForDisplayLoss(std::uint64_t framesDrawn, std::uint64_t screenshots);

// The run has printed its closing line, with that exit status: a loss met
// after it adds nothing and ends the process with that status.
void NoteRunClosed(int status);

// What found the display's loss, as the ending says it.
enum class DisplayLossFinder {
    XlibIOError, // Xlib, reading or writing the connection, reported it
    HangUpWatch, // the watch of the window's connection saw it hang up
    Crash,       // a library crashed while the connection was broken
    WaylandConnection, // the Wayland connection failed (EndProcessOnWaylandDisplayLoss)
};

// Ends the process on the display's loss: writes the display-lost line,
// which says what found the loss (for a crash, by which signal), and the
// closing line straight to standard output, then _exits with
// DisplayLostExitStatus, within 5 s whatever holds the output. Xlib names
// the connection it found broken: one the X server did not close (the
// game's own library gave it up) is said to be so; every other loss is the
// window killed from outside or the server's end. The first thread to call
// it ends the process; another that calls it meanwhile waits for that end.
// Found by Xlib or the watch, the lines are the run's last: the log's
// stream is flushed first and takes no line after them (a line it is
// writing is waited for a moment). Found by a crash, it is called from the
// signal's handler, and leaves the stream alone.
[[noreturn]] void EndProcessOnDisplayLoss(DisplayLossFinder finder, int signal = 0, int connection = -1);

// Ends the process on the loss of the Wayland display, whose connection
// failed with that errno value (EPIPE: the compositor ended, or closed the
// connection), as EndProcessOnDisplayLoss does.
[[noreturn]] void EndProcessOnWaylandDisplayLoss(int error);

// Whether the process is ending on the display's loss. Any thread.
bool IsDisplayLost();

} // namespace App
