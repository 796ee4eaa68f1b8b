#pragma once

namespace App {

// As process 1 of its pid namespace (a container without an init), the
// program is the parent of every orphan there, which only it can reap. It
// forks, first thing in main, before any thread: the parent stays process
// 1 and does nothing but reap whatever ends, pass each signal it is sent on
// to the game, and end as the game ends (its exit status, or 128 + the
// signal that killed it); the child returns here and runs the game, whose
// children are then its own to wait for, by a library too. Elsewhere this
// returns at once, as it does, after a line saying so, where no process
// can be made.
void LeaveProcessOneToAReaper();

} // namespace App
