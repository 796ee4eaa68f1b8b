#pragma once

namespace ZRenderer {

class OpaqueCover;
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
};

} // namespace ZRenderer
