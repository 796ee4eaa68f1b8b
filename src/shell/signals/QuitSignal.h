#pragma once

#include <chrono>
#include <string>

namespace App {

// SIGINT, SIGTERM and SIGHUP (the game's terminal closed) quit the game as
// closing the window does. The program installs the handler first thing in
// main, before any library can install one of its own (SDL installs its own
// only where it finds none), so that a signal at any moment from then on
// ends the run cleanly with status 0.
// Before main, while the system loads the libraries, a signal still has its
// default action; a program that starts this one may hold them blocked
// meanwhile: they are unblocked here, and one that came is taken at once.
// Every other signal a launcher left blocked is unblocked too, before the
// game makes a thread: the game blocks none.
// A SIGINT or SIGHUP the program was started with ignored (a background job
// of a shell, nohup) stays ignored. SIGPIPE gets a handler that does
// nothing, so that output to a pipe whose reader is gone fails rather than
// ends the run. The flag is never cleared: a signalled program quits.
// A game that has not ended QuitGrace after the signal is stuck in a call
// that does not return (a library waiting on a file, say): the program then
// says so and ends with status 1, keeping what its last save committed; its
// line says whether anything was kept (nothing before the game's stores were
// open) and where.
void InstallQuitSignalHandler();

// Starts the thread that ends a stuck quit (InstallQuitSignalHandler does,
// where the system makes it), if it is not running yet. Throws
// ZUtil::ThreadRefusedException, naming the limit, when it cannot be made:
// the game does not start without it.
void StartQuitWatch();

// SIGPIPE, whose default ends the process, gets a handler that does
// nothing: a write to a pipe or socket whose reader is gone (the run's
// output, the display's connection) fails with EPIPE instead. The programs
// the game starts find SIGPIPE at its default.
void InstallBrokenPipeHandler();

// SIGCHLD back at its default action, without SA_NOCLDWAIT, whatever the
// program that started the game left (ignoring it is inherited across
// exec): ignored, the system would reap the game's children itself, and
// the game could not learn how, or that, one ended. Before any child starts.
void InstallChildSignalDefault();

// Whether a quit signal arrived since the handler was installed.
bool IsQuitSignalled();

// The folder the run keeps its progress in, named by the stuck quit's line.
void NoteDocumentsForStuckQuit(std::string const& documentsPath);

// A clean quit takes well under a second; this leaves room for a loaded machine.
constexpr std::chrono::seconds QuitGrace{30};

} // namespace App
