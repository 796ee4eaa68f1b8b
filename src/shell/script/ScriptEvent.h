#pragma once

#include "shell/app/AppDelegate.h"

#include <cstdint>

namespace App {

// A timed input event of a script: what reaches the shell's queue before the
// update of one frame.
struct ScriptEvent {
    enum class Kind { Device, Pointer, Prompt };
    std::uint64_t frame = 0;
    Kind kind = Kind::Device;
    DeviceEvent device;       // Device
    std::int32_t pointer = 0; // Pointer: 0 down, 1 move, 2 up (the touch record's types)
    double x = 0.0;           // Pointer: pixels, origin upper left, y downward
    double y = 0.0;
    bool yes = false; // Prompt: the answer
    int line = 0;     // the script line it was read from (0: recorded)

    // The same event, wherever it was written.
    bool operator==(ScriptEvent const& other) const
    {
        return frame == other.frame && kind == other.kind && device == other.device && pointer == other.pointer &&
               x == other.x && y == other.y && yes == other.yes;
    }
};

} // namespace App
