#pragma once

#include "engine/core/AccelerometerFilter.h"
#include "game/level/GameSetup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZUtil {
class TimeStep;
}

namespace App {

// The engine as the game thread drives it. The shell runs the real engine
// through EngineShellAdapter; its tests run a recording stand-in.
class ShellEngine {
public:
    virtual ~ShellEngine() = default;

    virtual void Init(bool highResolution, std::string const& platform, std::string const& bundlePath,
                      std::string const& documentsPath, float width, float height) = 0;
    virtual void Update(ZUtil::TimeStep const& timeStep) = 0;
    virtual void Render() = 0;
    virtual void Shutdown() = 0;
    // After Shutdown: whether the game's progress was kept, and why not.
    virtual ProgressOutcome GetProgressOutcome() const = 0;

    virtual void NotifyActivated() = 0;
    virtual void NotifyDeactivated() = 0;
    // The game's screen has a new size (pixels, wider side first).
    virtual void ChangeScreenSize(float width, float height) = 0;
    // Where the game's screen lies in the framebuffer (pixels from its lower
    // left): not (0, 0) only in a letterboxed window.
    virtual void SetViewportOrigin(int x, int y) = 0;
    virtual void OpenLaunchURL(std::string const& url) = 0;

    virtual void PointerPressed(std::uint64_t touch, float x, float y, float time) = 0;
    virtual void PointerMoved(std::uint64_t touch, float x, float y, float time) = 0;
    virtual void PointerReleased(std::uint64_t touch, float x, float y, float time) = 0;
    virtual void PointerCancelled(std::uint64_t touch, float x, float y, float time) = 0;
    virtual void CancelAllPointers() = 0;
    virtual void AddAccelerationSample(ZEngine::AccelerationEvent const& sample) = 0;

    virtual void KeyDown(std::uint32_t key) = 0;
    virtual void KeyUp(std::uint32_t key) = 0;
    virtual void JoystickAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value) = 0;
    virtual void JoystickButtonDown(std::uint32_t joystick, std::uint32_t button) = 0;
    virtual void JoystickButtonUp(std::uint32_t joystick, std::uint32_t button) = 0;

    virtual void OnMovieComplete() = 0;
    virtual void OnPromptNo() = 0;
    virtual void OnPromptYes() = 0;
    virtual void MergeCloudData(std::vector<std::pair<std::string, std::string>> const& pairs) = 0;
};

// Creates the process's ZEngine::Engine, publishes it as the engine singleton
// and marks it a desktop engine; destroying the adapter destroys the engine
// and empties the singleton.
std::unique_ptr<ShellEngine> CreateEngineForShell();

} // namespace App
