#pragma once

// The orphans of the game's pid namespace, where the game is its process 1
// (a container without an init): every process whose parent ends becomes
// the game's child, and stays a zombie until the game reaps it.
namespace ZUtil {

// Reaps every ended child that the game does not wait for itself
// (ChildProcess.h), never one it does; how many it reaped.
int ReapOrphans();

// As process 1 of its pid namespace, starts a thread that reaps the
// orphans (ReapOrphans) now and then for as long as the game runs; says so
// in a line, and goes on, where that thread cannot be made. Elsewhere the
// game has no orphans to reap, and this does nothing.
void ReapOrphansAsProcessOne();

} // namespace ZUtil
