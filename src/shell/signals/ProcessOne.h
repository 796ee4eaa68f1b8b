#pragma once

namespace App {

// As process 1 of its pid namespace (a container without an init), the
// program is the parent of every orphan there, which only it can reap, and
// the kernel drops every signal sent to it that it has no handler for.
//
// Both run from the program's .preinit_array, its first code: only the
// loader's own work and an LD_AUDIT library's code come before them, and no
// library's constructor. Elsewhere than process 1 they do nothing.

// Blocks every signal, keeping the mask the launcher gave, so that a signal
// that comes from here on waits rather than being dropped.
void HoldSignalsAsProcessOne();

// Forks. The parent stays process 1 as a reaper and never returns: it
// reaps whatever ends, passes each signal it is sent on to the game (a quit
// signal with a SIGCONT after it, so that a stopped game takes it), and
// ends as the game ends (its exit status, or 128 + the signal that killed
// it). The two part into process groups of their own (but where process 1
// leads a terminal's foreground group), so that a signal sent to the
// game's group reaches the game once, from the kernel, and one sent to
// process 1's once, passed on. It makes system calls only, so that nothing
// a library holds can stop it, and no library's constructor ever runs in
// it.
// The child returns, to start as any start does, with the launcher's mask
// and SIGCHLD action, but for the quit signals (SIGINT, SIGTERM, SIGHUP),
// which stay held until the game's handler takes them. Where no process
// can be made, one line says so and the program goes on as the game here.
void LeaveProcessOneToAReaper();

} // namespace App
