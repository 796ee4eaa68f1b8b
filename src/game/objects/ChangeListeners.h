#pragma once

#include <cstdint>

namespace App {

class Actor;
class ActletMatrix;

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

} // namespace App
