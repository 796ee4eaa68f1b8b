#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ZUtil {
class TimeStep;
}
namespace ZRenderer {
class Renderer;
}
namespace ZAudio {
class IMusicManager;
class ISoundManager;
}

namespace ZEngine {

class AccelerometerFilter;
class ApplicationStateChangeListener;
class BufferedInput;
class BufferedJoystickInput;
class BufferedKeyboardInput;
class JoystickInput;
class KeyboardInput;
class PointerInput;
class TaskManager;
struct AccelerationEvent;

// The screen in pixels; the origin is the lower left corner.
struct ScreenRect {
    float left = 0.0f;
    float right = 0.0f;
    float lower = 0.0f;
    float upper = 0.0f;
};

// The one engine object of the process. It owns the engine services, runs a
// frame (Update, then Render) when the shell asks, forwards the shell's events
// to the inputs or to the game's entry functions, and tells its listeners about
// initialisation, activation, deactivation and shutdown.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(Engine const&) = delete;
    Engine& operator=(Engine const&) = delete;

    // The engine singleton: published by the shell after construction and
    // emptied after deletion. An engine also empties it when it goes.
    static Engine* GetInstance();
    static void SetInstance(Engine* engine);

    void Init(bool highResolution, std::string const& platform, std::string const& resourcePath,
              std::string const& documentsPath, float width, float height);
    void Update(ZUtil::TimeStep const& ts);
    void Render();
    void Shutdown();

    void NotifyActivated();
    void NotifyDeactivated();
    // The drawable changed size (a new window mode or resolution): the screen
    // rectangle follows (wider side first) and every listener hears of it, so
    // cameras, text and screens lay themselves out again. A size of zero or
    // the current size changes nothing.
    void ChangeScreenSize(float width, float height);
    // Where the screen rectangle's lower left corner lies in the framebuffer,
    // in pixels: (0, 0) but for a screen letterboxed in a window of another
    // shape, whose bars each frame clears to black.
    void SetViewportOrigin(int x, int y);

    void OpenLaunchURL(std::string const& url);
    // Touches arrive in the shell's pixels (y downward) and reach the pointer
    // input with y upward; `time` is passed through unchanged.
    void PointerPressed(std::uint64_t touch, float x, float y, float time);
    void PointerMoved(std::uint64_t touch, float x, float y, float time);
    void PointerReleased(std::uint64_t touch, float x, float y, float time);
    void PointerCancelled(std::uint64_t touch, float x, float y, float time);
    void CancelAllPointers();
    // Desktop keyboards and game controllers (keys and axes as the inputs
    // name them).
    void KeyDown(std::uint32_t key);
    void KeyUp(std::uint32_t key);
    void JoystickAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value);
    void JoystickButtonDown(std::uint32_t joystick, std::uint32_t button);
    void JoystickButtonUp(std::uint32_t joystick, std::uint32_t button);
    void AddAccelerationSample(AccelerationEvent const& sample);
    void OnMovieComplete();
    void OnPromptNo();
    void OnPromptYes();
    void MergeCloudData(std::vector<std::pair<std::string, std::string>> const& pairs);

    void AddListener(ApplicationStateChangeListener* listener);
    void RemoveListener(ApplicationStateChangeListener* listener);

    ZAudio::ISoundManager* GetSoundManager() const { return m_SoundManager.get(); }
    ZAudio::IMusicManager* GetMusicManager() const { return m_MusicManager.get(); }
    ZRenderer::Renderer* GetRenderer() const { return m_Renderer.get(); }
    BufferedInput* GetBufferedInput() const { return m_BufferedInput.get(); }
    BufferedKeyboardInput* GetBufferedKeyboardInput() const { return m_BufferedKeyboardInput.get(); }
    BufferedJoystickInput* GetBufferedJoystickInput() const { return m_BufferedJoystickInput.get(); }
    AccelerometerFilter* GetAccelerometerFilter() const { return m_AccelerometerFilter.get(); }
    TaskManager* GetTaskManager() const { return m_TaskManager.get(); }

    bool IsHighResolution() const { return m_HighResolution; }
    bool IsDesktop() const { return m_Desktop; }
    // Set by the shell before Init, so the game sees it from its start.
    void SetDesktop(bool desktop) { m_Desktop = desktop; }
    std::string GetResourcePath() const { return m_ResourcePath; }
    std::string GetDocumentsPath() const { return m_DocumentsPath; }
    std::string GetPlatform() const { return m_Platform; }
    ScreenRect GetScreenRect() const { return m_ScreenRect; }
    // Derived from the screen size on every call.
    float GetDisplayScale() const;

private:
    template <typename Notify>
    void NotifyListeners(Notify notify);
    void RequireInitialised() const;
    void DeleteServices();
    PointerInput& RequirePointerInput() const;
    void ClearBars();

    std::set<ApplicationStateChangeListener*> m_Listeners;
    // Services in order of creation; they are deleted in reverse order.
    std::unique_ptr<ZAudio::ISoundManager> m_SoundManager;
    std::unique_ptr<ZAudio::IMusicManager> m_MusicManager;
    std::unique_ptr<ZRenderer::Renderer> m_Renderer;
    std::unique_ptr<PointerInput> m_PointerInput;
    std::unique_ptr<BufferedInput> m_BufferedInput;
    std::unique_ptr<KeyboardInput> m_KeyboardInput;
    std::unique_ptr<BufferedKeyboardInput> m_BufferedKeyboardInput;
    std::unique_ptr<JoystickInput> m_JoystickInput;
    std::unique_ptr<BufferedJoystickInput> m_BufferedJoystickInput;
    std::unique_ptr<AccelerometerFilter> m_AccelerometerFilter;
    std::unique_ptr<TaskManager> m_TaskManager;
    bool m_HighResolution = false;
    bool m_Desktop = false;
    std::string m_ResourcePath;
    std::string m_DocumentsPath;
    std::string m_Platform;
    ScreenRect m_ScreenRect;
    int m_ViewportX = 0;
    int m_ViewportY = 0;
};

} // namespace ZEngine
