/*
 * Letterboxes a framebuffer narrower than 4:3 and leaves others, empty ones included, whole.
 */
#include "shell/view/GameViewport.h"

namespace App {

GameViewport FitGameViewport(int framebufferWidth, int framebufferHeight, int left, int above)
{
    GameViewport viewport;
    viewport.width = framebufferWidth;
    viewport.height = framebufferHeight;
    viewport.left = left;
    viewport.above = above;
    if (framebufferWidth <= 0 || framebufferHeight <= 0 || framebufferWidth * 3 >= framebufferHeight * 4) {
        return viewport;
    }
    // 900 by 1200 gives height 675, top 262 and y 263: the bottom bar takes the odd pixel.
    viewport.height = framebufferWidth * 3 / 4;
    viewport.top = (framebufferHeight - viewport.height) / 2;
    viewport.y = framebufferHeight - viewport.height - viewport.top;
    return viewport;
}

} // namespace App
