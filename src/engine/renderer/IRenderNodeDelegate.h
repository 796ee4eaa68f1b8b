#pragma once

#include "engine/renderer/OpaqueCover.h"

namespace ZRenderer {

class Renderer;

// Anything a render node draws: actors, actlet matrices, particle effects,
// text objects, backdrop tiles.
class IRenderNodeDelegate {
public:
    virtual ~IRenderNodeDelegate() = default;
    virtual void Render(Renderer& renderer) = 0;
    // Adds what Render will fill with opaque colour whatever lies below, in
    // the coordinates it draws in. Most drawables blend and add nothing.
    virtual void AddOpaqueCover(OpaqueCover& cover) const { (void)cover; }
    // Adds where every fragment Render makes is opaque and blended, if at
    // all, by its own alpha, and no two of them fall on one pixel: there it
    // may be drawn with blending off for the same pixels. Nothing unless a
    // drawable knows.
    virtual void AddSolid(OpaqueCover& solid) const { (void)solid; }
    // Adds where Render may change pixels, in the coordinates it draws in.
    // Unless a drawable knows better, anywhere.
    virtual void AddInk(InkArea& ink) const { ink.AddAll(); }
};

} // namespace ZRenderer
