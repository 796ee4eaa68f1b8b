#pragma once

#include <box2d/box2d.h>

#include <memory>

namespace App {

class Object;

// A pooled bullet that bullet sources fire and take back.
class IBullet {
public:
    IBullet() = default;
    virtual ~IBullet() = default;

    // In flight; an inactive bullet is free to be fired.
    virtual bool IsActive() const = 0;
    // Launches from position (world pixels) along the unit direction on behalf
    // of source; a bullet already in flight ignores the call.
    virtual void Fire(std::shared_ptr<Object> const& source, b2Vec2 const& position, b2Vec2 const& direction) = 0;
    // Back to the pool: inactive, its actor hidden and paused.
    virtual void Deactivate() = 0;
};

} // namespace App
