#pragma once

namespace App {

// The process-wide request to end the program, set by the game (the quit
// button) and read by the shell's loop, which then shuts the engine down and
// closes the databases as a closed window does.
void RequestQuit();
bool IsQuitRequested();
// The shell clears it when it starts a run.
void ClearQuitRequest();

} // namespace App
