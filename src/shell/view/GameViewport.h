#pragma once

namespace App {

// The part of the framebuffer the game draws in, in pixels. The game is laid
// out for landscape screens from 4:3 to wide: a framebuffer narrower than
// 4:3 (a square window, or one resized to portrait) gets a 4:3 band across
// its middle, with black bars above and below.
struct GameViewport {
    int x = 0;      // from the framebuffer's left
    int y = 0;      // from the framebuffer's bottom, as GL counts
    int top = 0;    // the bar above the band
    int width = 0;
    int height = 0;
    int left = 0;   // the framebuffer's upper left corner in the window
    int above = 0;

    // A window position (pixels, origin upper left, y downward) in the band's
    // own pixels, origin at its upper left; outside the band it lies outside
    // the game's screen.
    double WindowToGameX(double windowX) const { return windowX - left - x; }
    double WindowToGameY(double windowY) const { return windowY - above - top; }
};

// The band in a framebuffer of that size, whose upper left corner lies at
// left, above in its window (a view drawing in only a part of it).
GameViewport FitGameViewport(int framebufferWidth, int framebufferHeight, int left = 0, int above = 0);

} // namespace App
