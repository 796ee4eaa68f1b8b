/*
 * Connects the shell's abstract engine interface to the concrete engine, so that code holding a
 * ShellEngine needs no engine headers for these calls. The factory at the end builds an adapter,
 * whose constructor registers its engine as the global instance and marks it as desktop before a
 * caller can reach Init. From then on calls pass straight through with their arguments unchanged,
 * on the caller's thread and without locking. The progress outcome is the exception: it comes from
 * a free function, not from the engine object.
 */
#include "engine/core/Engine.h"
#include "game/level/GameSetup.h"
#include "shell/app/ShellEngine.h"

namespace App {

namespace {

class EngineShellAdapter final : public ShellEngine {
public:
    EngineShellAdapter()
    {
        // The global instance points into this adapter, so the adapter must stay at one address
        // while it is in use. The member is already constructed when this body runs.
        ZEngine::Engine::SetInstance(&m_Engine);
        m_Engine.SetDesktop(true);
    }
    // The engine empties the singleton itself when it goes.
    ~EngineShellAdapter() override = default;

    void Init(bool highResolution, std::string const& platform, std::string const& bundlePath,
              std::string const& documentsPath, float width, float height) override
    {
        m_Engine.Init(highResolution, platform, bundlePath, documentsPath, width, height);
    }
    void Update(ZUtil::TimeStep const& timeStep) override { m_Engine.Update(timeStep); }
    void Render() override { m_Engine.Render(); }
    // The adapter's destructor does not call this, so an orderly shutdown is left to whoever owns
    // the adapter.
    void Shutdown() override { m_Engine.Shutdown(); }
    // The App:: qualifier is needed: without it the name would find this member function, which
    // would call itself without end.
    ProgressOutcome GetProgressOutcome() const override { return App::GetProgressOutcome(); }
    void NotifyActivated() override { m_Engine.NotifyActivated(); }
    void NotifyDeactivated() override { m_Engine.NotifyDeactivated(); }
    void ChangeScreenSize(float width, float height) override { m_Engine.ChangeScreenSize(width, height); }
    void SetViewportOrigin(int x, int y) override { m_Engine.SetViewportOrigin(x, y); }
    void OpenLaunchURL(std::string const& url) override { m_Engine.OpenLaunchURL(url); }
    void PointerPressed(std::uint64_t touch, float x, float y, float time) override
    {
        m_Engine.PointerPressed(touch, x, y, time);
    }
    void PointerMoved(std::uint64_t touch, float x, float y, float time) override
    {
        m_Engine.PointerMoved(touch, x, y, time);
    }
    void PointerReleased(std::uint64_t touch, float x, float y, float time) override
    {
        m_Engine.PointerReleased(touch, x, y, time);
    }
    void PointerCancelled(std::uint64_t touch, float x, float y, float time) override
    {
        m_Engine.PointerCancelled(touch, x, y, time);
    }
    void CancelAllPointers() override { m_Engine.CancelAllPointers(); }
    void AddAccelerationSample(ZEngine::AccelerationEvent const& sample) override
    {
        m_Engine.AddAccelerationSample(sample);
    }
    void KeyDown(std::uint32_t key) override { m_Engine.KeyDown(key); }
    void KeyUp(std::uint32_t key) override { m_Engine.KeyUp(key); }
    void JoystickAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value) override
    {
        m_Engine.JoystickAxisMoved(joystick, axis, value);
    }
    void JoystickButtonDown(std::uint32_t joystick, std::uint32_t button) override
    {
        m_Engine.JoystickButtonDown(joystick, button);
    }
    void JoystickButtonUp(std::uint32_t joystick, std::uint32_t button) override
    {
        m_Engine.JoystickButtonUp(joystick, button);
    }
    void OnMovieComplete() override { m_Engine.OnMovieComplete(); }
    void OnPromptNo() override { m_Engine.OnPromptNo(); }
    void OnPromptYes() override { m_Engine.OnPromptYes(); }
    void MergeCloudData(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        m_Engine.MergeCloudData(pairs);
    }

private:
    // Held by value, so the engine lives exactly as long as the adapter and is destroyed with it.
    ZEngine::Engine m_Engine;
};

} // namespace

// The object is on the heap, so moving the returned pointer leaves the engine's registered address
// valid.
std::unique_ptr<ShellEngine> CreateEngineForShell() { return std::make_unique<EngineShellAdapter>(); }

} // namespace App
