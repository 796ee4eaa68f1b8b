#pragma once

#include <functional>

namespace App {

// What the services around a running shell hear of its lifecycle, on the
// main thread, before the shell waits for the game to see the change. An
// empty call is not made.
struct ShellLifecycleListener {
    std::function<void()> didBecomeActive;
    std::function<void()> didEnterBackground;
    std::function<void()> willTerminate;
};

} // namespace App
