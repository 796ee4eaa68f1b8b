#pragma once

#include "util/ChildProcess.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The one way the game starts a process of its own: a program (the movie
// decoder, the box program, the URL opener, the sound probe) or a function
// run in a fork. Whatever the game's threads block, ignore or catch,
// the child begins as a fresh program would: no signal blocked, every
// signal at its default action; only an interrupt, quit or hang-up that the
// game ignores stays ignored, since whoever started the game (a script's
// `rux &`, nohup) meant it to pass by the game and what it starts.
namespace ZUtil {

// A descriptor of the game's handed to the child at the number it has
// there; NullDevice: /dev/null, open to read and write.
struct HandedDescriptor {
    int number;
    int from;
};
constexpr int NullDevice = -1;

// How the child begins, whatever runs in it.
struct ChildSetup {
    // Its descriptors: those handed to it, 0, 1 and 2 the game's own where
    // not handed, every other closed.
    std::vector<HandedDescriptor> descriptors;
    // A process group of its own (ChildProcess::SignalGroup ends all of it),
    // or the game's, which a terminal's signals reach.
    bool ownProcessGroup = false;
};

// The program to start and its arguments (argv[0] its path, or a name
// looked up in PATH), and its environment: the game's where none is given.
struct ProgramCommand {
    std::vector<std::string> argv;
    bool searchPath = false;
    std::optional<std::vector<std::string>> environment;
};

// Starts the program as the game's child into `child`: 0, or the error (an
// errno value: the program missing, a limit on processes) and no child.
int StartProgram(ProgramCommand const& command, ChildSetup const& setup, ChildProcess& child);

// Runs `run` in a fork of the game's as set up, which then ends with the
// status it returns: 0, or the error and no child. In the fork the calling
// thread alone goes on, and `run` must end without waiting on a lock
// another thread may have held.
int StartFunction(std::function<int()> const& run, ChildSetup const& setup, ChildProcess& child);

} // namespace ZUtil
