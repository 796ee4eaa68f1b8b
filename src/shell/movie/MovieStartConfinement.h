#pragma once

#include <functional>
#include <string>

namespace App {

// What holds of the movie decoder program from its first instruction,
// whatever program stands in rux-movie's place: `spawn` runs on one thread
// of the game's, made on the first movie and never ended, that alone has
// given up gaining privileges and every capability (its bounding set too,
// where it may), all of which the program it starts inherits. The game's
// other threads keep what they had. The kernel ties the program's death
// signal to the thread that started it: this one ends only with the game.
// One start at a time; the caller waits for it. Returns why the program
// cannot be started so, as a clause ("its decoder cannot be confined: ...";
// nothing is then started), empty once `spawn` has run.
std::string SpawnUnprivileged(std::function<void()> const& spawn);

// Why the decoder program is not confined as it must be before it is sent
// its movie, read from outside in its own /proc status (`procFolder`, where
// /proc shows it: ProcFolderOf): no privileges to gain, its own system-call
// filter, one thread, no capability (no bounding set either where the game
// could drop it). Names each that it lacks, as it is and as it must be.
// Empty when it is confined.
std::string WhyNotConfined(std::string const& procFolder);

} // namespace App
