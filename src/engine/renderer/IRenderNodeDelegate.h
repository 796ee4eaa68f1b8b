#pragma once

namespace ZRenderer {

class Renderer;

// Anything a render node draws: actors, actlet matrices, particle effects,
// text objects, backdrop tiles.
class IRenderNodeDelegate {
public:
    virtual ~IRenderNodeDelegate() = default;
    virtual void Render(Renderer& renderer) = 0;
};

} // namespace ZRenderer
