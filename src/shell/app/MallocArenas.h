#pragma once

namespace App {

// The C library gives each thread that allocates, up to eight a processor,
// a malloc arena of its own, each reserving 64 MB of address space: a run's
// two dozen threads (most of them the GL's and the sound's) reserved 1.4 GB
// so, which an address-space limit (ulimit -v) of 1 GB refused. The game
// holds them to GameArenas, before it makes any thread; a player's own
// setting (MALLOC_ARENA_MAX, or glibc.malloc.arena_max in GLIBC_TUNABLES)
// is kept.
void LimitMallocArenas();

// The game thread allocates most; the main thread and the GL's and the
// sound's threads share the other, which they use little.
constexpr int GameArenas = 2;

} // namespace App
