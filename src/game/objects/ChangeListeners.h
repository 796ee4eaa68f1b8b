#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class Actor;
class ActletMatrix;
class IBehaviour;

// What changed on an actor or actlet matrix; several bits may come in one report.
namespace ChangeFlags {
inline constexpr std::uint32_t Paused = 1;
inline constexpr std::uint32_t Visible = 2;
inline constexpr std::uint32_t Position = 4;
inline constexpr std::uint32_t Angle = 8;
inline constexpr std::uint32_t HalfSize = 16;
inline constexpr std::uint32_t Scale = 32;
inline constexpr std::uint32_t ZIndex = 64;
inline constexpr std::uint32_t Colour = 128;
} // namespace ChangeFlags

// A behaviour that implements this hears of every change to the actor it is attached to.
class IActorChangeListener {
public:
    virtual ~IActorChangeListener() = default;
    virtual void OnActorChanged(Actor& actor, std::uint32_t flags) = 0;
};

// A behaviour that implements this hears of every change to its actlet matrix.
class IActletMatrixChangeListener {
public:
    virtual ~IActletMatrixChangeListener() = default;
    virtual void OnActletMatrixChanged(ActletMatrix& matrix, std::uint32_t flags) = 0;
};

// The behaviours of an actor or actlet matrix that listen to its changes, in
// the order they were added.
template <typename Listener>
class ChangeListenerList {
public:
    // Keeps the behaviour when it implements the listener interface.
    void AddIfListener(std::shared_ptr<IBehaviour> const& behaviour)
    {
        if (auto listener = std::dynamic_pointer_cast<Listener>(behaviour)) {
            m_Listeners.push_back(listener);
        }
    }

    // Each listener is held while it is told; by index, since a listener may
    // add behaviours to the object it listens to.
    template <typename Tell>
    void TellEach(Tell tell) const
    {
        for (std::size_t i = 0; i < m_Listeners.size(); ++i) {
            std::shared_ptr<Listener> listener = m_Listeners[i];
            tell(*listener);
        }
    }

private:
    std::vector<std::shared_ptr<Listener>> m_Listeners;
};

} // namespace App
