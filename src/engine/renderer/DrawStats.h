#pragma once

#include <cstdint>

namespace ZRenderer {

// What the renderer's draws cost in a stretch of frames: the calls and the
// window pixels their quads cover (clipped to the viewport and, when it is
// on, the scissor box). Pixels over the window's area is the overdraw; the
// blended ones cost a software rasteriser about twice as much.
struct DrawStats {
    std::uint64_t drawCalls = 0;
    std::uint64_t quads = 0;
    double pixels = 0.0;
    double blendedPixels = 0.0;
};

// The window area of quads [first, first + count) of the vertex array the
// context points at, four vertices each, under the current matrices.
// Reads the GL state back, so it is for measuring only.
double QuadWindowArea(int first, int count);

} // namespace ZRenderer
