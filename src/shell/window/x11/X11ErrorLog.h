#pragma once

#include "shell/window/WindowSystemObjects.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace App {

// Xlib's own answer to an X protocol error (a request the server refused:
// a colormap for a visual of another screen, say) is to print it and exit
// at once from inside whichever call met it, with no shutdown, no save and
// status 1. The game's answer: in play, the error is printed as one plain
// line and the game goes on, deciding by what follows (a window destroyed
// from outside is the window watch's, say); while the run closes, it is
// printed as one line met while closing; while the window is made, the run
// is refused (X11WindowMaking).

// The refused run's line, without "rux: ", for the X error in words.
using X11RefusalText = std::string (*)(std::string const& xError);

// Installs the game's handler as the one every other handler passes errors
// on to: call it before any other is installed (the window watch's, SDL's).
// It installs once; later calls do nothing.
void InstallX11ErrorLog(X11RefusalText refusalText);

// From here on the run is closing: an error is printed as met while the game
// closed, not as one the game goes on after. Any thread.
void NoteX11Closing();

// The resources the game's picture is shown with: its drawing window and
// that window's colormap, which another client may destroy or free. A
// refusal naming one of them, or any PutImage refused (the request a
// software GL shows a frame with), is a refused picture, and is not printed:
// the drawing window says what it does about it. Those set before are
// dropped: a refusal naming one is old news, neither counted nor printed.
// Any thread.
void SetX11PictureResources(std::vector<unsigned long> resources);

// The pictures refused so far, and the last in words as its line says it.
struct X11RefusedPictures {
    std::uint64_t count = 0;
    std::string lastError;
};
X11RefusedPictures GetX11RefusedPictures();
// The count alone, without a lock.
std::uint64_t CountX11RefusedPictures();

// While one lives, an X error ends the process at once as a refused run:
// status 2, and the display and the error named on standard error as the
// run's one line. SDL would go on to draw in the window the server did not
// make, and Mesa crashes on it; nothing is written before the window is
// made. The calling thread is the only one talking to the display.
class X11WindowMaking final : public WindowMaking {
public:
    X11WindowMaking();
    ~X11WindowMaking() override;
    X11WindowMaking(X11WindowMaking const&) = delete;
    X11WindowMaking& operator=(X11WindowMaking const&) = delete;

    // Waits for the server's answer to every request the window's
    // connection has made, so that an error of the making is met while it
    // lasts. Nothing for a window that is not an X11 one.
    void Settle(SDL_Window* window) const override;
};

} // namespace App
