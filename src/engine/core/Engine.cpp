#include "engine/core/Engine.h"

#include <utility>

#include "audio/IMusicManager.h"
#include "audio/ISoundManager.h"
#include "engine/core/AccelerometerFilter.h"
#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/core/BufferedInput.h"
#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/IGame.h"
#include "engine/core/JoystickInput.h"
#include "engine/core/KeyboardInput.h"
#include "engine/core/PointerInput.h"
#include "engine/core/TaskManager.h"
#include "engine/renderer/Renderer.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>

#include <utility>

#include <algorithm>
#include <cmath>

namespace ZEngine {

namespace {
Engine* s_Instance = nullptr;
} // namespace

Engine::Engine() = default;

Engine::~Engine()
{
    // A listener that dies with the services must not reach this engine
    // through a stale singleton.
    DeleteServices();
    if (s_Instance == this) {
        s_Instance = nullptr;
    }
}

Engine* Engine::GetInstance() { return s_Instance; }

void Engine::SetInstance(Engine* engine) { s_Instance = engine; }

void Engine::Init(bool highResolution, std::string const& platform, std::string const& resourcePath,
                  std::string const& documentsPath, float width, float height)
{
    m_HighResolution = highResolution;
    m_Platform = platform;
    m_ResourcePath = resourcePath;
    m_DocumentsPath = documentsPath;
    m_ScreenRect = ScreenRect{0.0f, width, 0.0f, height};

    m_SoundManager = ZAudio::CreateSoundManager();
    m_MusicManager = ZAudio::CreateMusicManager();
    m_Renderer = std::make_unique<ZRenderer::Renderer>();
    m_PointerInput = std::make_unique<PointerInput>();
    m_BufferedInput = std::make_unique<BufferedInput>(*m_PointerInput);
    m_KeyboardInput = std::make_unique<KeyboardInput>();
    m_BufferedKeyboardInput = std::make_unique<BufferedKeyboardInput>(*m_KeyboardInput);
    m_JoystickInput = std::make_unique<JoystickInput>();
    m_BufferedJoystickInput = std::make_unique<BufferedJoystickInput>(*m_JoystickInput);
    m_AccelerometerFilter = std::make_unique<AccelerometerFilter>();
    m_TaskManager = std::make_unique<TaskManager>();

    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->Initialise();
    }
    NotifyListeners([](ApplicationStateChangeListener& l) { l.OnEngineInitialised(); });
}

void Engine::RequireInitialised() const
{
    // The shell forwards nothing before Init; an early call must not reach an
    // absent service.
    if (!m_TaskManager) {
        throw ZUtil::InvalidOperationException();
    }
}

void Engine::Update(ZUtil::TimeStep const& ts)
{
    RequireInitialised();
    m_TaskManager->Update(ts);
    m_JoystickInput->Update(ts);
    m_KeyboardInput->Update(ts);
    m_PointerInput->Update(ts);
}

void Engine::Render()
{
    RequireInitialised();
    ScreenRect const& rect = m_ScreenRect;
    glViewport(m_ViewportX + static_cast<GLint>(rect.left), m_ViewportY + static_cast<GLint>(rect.lower),
               static_cast<GLsizei>(rect.right), static_cast<GLsizei>(rect.upper));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    m_Renderer->Ortho(0.0f, rect.right - rect.left, 0.0f, rect.upper - rect.lower, -100.0f, 100.0f);
    m_Renderer->BeginFrame();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_TaskManager->Render(*m_Renderer);
    m_Renderer->EndFrame();
    if (m_ViewportX != 0 || m_ViewportY != 0) {
        ClearBars();
    }
}

void Engine::ClearBars()
{
    // Last in the frame, so that no clear of the renderer's (which covers the
    // whole framebuffer) follows: each bar outside the viewport is cleared
    // under its own scissor box to opaque black, as a see-through bar would
    // show the desktop under a compositor.
    constexpr GLint Far = 1 << 15; // past any framebuffer's edge
    auto const x = static_cast<GLint>(m_ViewportX);
    auto const y = static_cast<GLint>(m_ViewportY);
    auto const right = x + static_cast<GLint>(m_ScreenRect.right);
    auto const top = y + static_cast<GLint>(m_ScreenRect.upper);
    GLint const bars[][4] = {{0, 0, Far, y}, {0, top, Far, Far}, {0, 0, x, Far}, {right, 0, Far, Far}};
    GLboolean const scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto const& bar : bars) {
        if (bar[2] > 0 && bar[3] > 0) {
            glScissor(bar[0], bar[1], bar[2], bar[3]);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    glScissor(box[0], box[1], box[2], box[3]);
    if (scissor != GL_TRUE) {
        glDisable(GL_SCISSOR_TEST);
    }
}

void Engine::SetViewportOrigin(int x, int y)
{
    m_ViewportX = x;
    m_ViewportY = y;
}

void Engine::Shutdown()
{
    NotifyListeners([](ApplicationStateChangeListener& l) { l.OnShutdown(); });
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->Shutdown();
    }
    DeleteServices();
}

void Engine::DeleteServices()
{
    // Reverse order of creation; reset() empties each pointer before deleting
    // its object.
    m_TaskManager.reset();
    m_AccelerometerFilter.reset();
    m_BufferedJoystickInput.reset();
    m_JoystickInput.reset();
    m_BufferedKeyboardInput.reset();
    m_KeyboardInput.reset();
    m_BufferedInput.reset();
    m_PointerInput.reset();
    m_Renderer.reset();
    m_MusicManager.reset();
    m_SoundManager.reset();
}

void Engine::NotifyActivated()
{
    NotifyListeners([](ApplicationStateChangeListener& l) { l.OnActivated(); });
}

void Engine::NotifyDeactivated()
{
    NotifyListeners([](ApplicationStateChangeListener& l) { l.OnDeactivated(); });
}

void Engine::ChangeScreenSize(float width, float height)
{
    if (height > width) {
        std::swap(width, height);
    }
    if (!(width > 0.0f && height > 0.0f)) {
        return;
    }
    ScreenRect const changed{0.0f, width, 0.0f, height};
    if (changed.right == m_ScreenRect.right && changed.upper == m_ScreenRect.upper) {
        return;
    }
    m_ScreenRect = changed;
    float const scale = GetDisplayScale();
    NotifyListeners([this, scale](ApplicationStateChangeListener& l) {
        // Each listener gets its own copy: the notice lets it adjust the rectangle.
        ScreenRect rect = m_ScreenRect;
        l.OnViewportChanged(rect, scale);
    });
}

void Engine::OpenLaunchURL(std::string const& url)
{
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->HandleOpenUrl(url);
    }
}

PointerInput& Engine::RequirePointerInput() const
{
    RequireInitialised();
    return *m_PointerInput;
}

void Engine::PointerPressed(std::uint64_t touch, float x, float y, float time)
{
    RequirePointerInput().PointerPressed(touch, b2Vec2(x, m_ScreenRect.upper - y), time);
}

void Engine::PointerMoved(std::uint64_t touch, float x, float y, float time)
{
    RequirePointerInput().PointerMoved(touch, b2Vec2(x, m_ScreenRect.upper - y), time);
}

void Engine::PointerReleased(std::uint64_t touch, float x, float y, float time)
{
    RequirePointerInput().PointerReleased(touch, b2Vec2(x, m_ScreenRect.upper - y), time);
}

void Engine::PointerCancelled(std::uint64_t touch, float x, float y, float time)
{
    RequirePointerInput().PointerCancelled(touch, b2Vec2(x, m_ScreenRect.upper - y), time);
}

void Engine::CancelAllPointers() { RequirePointerInput().CancelAllPointers(); }

void Engine::KeyDown(std::uint32_t key)
{
    RequireInitialised();
    m_KeyboardInput->KeyDown(key);
}

void Engine::KeyUp(std::uint32_t key)
{
    RequireInitialised();
    m_KeyboardInput->KeyUp(key);
}

void Engine::JoystickAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value)
{
    RequireInitialised();
    m_JoystickInput->AxisMoved(joystick, axis, value);
}

void Engine::JoystickButtonDown(std::uint32_t joystick, std::uint32_t button)
{
    RequireInitialised();
    m_JoystickInput->ButtonDown(joystick, button);
}

void Engine::JoystickButtonUp(std::uint32_t joystick, std::uint32_t button)
{
    RequireInitialised();
    m_JoystickInput->ButtonUp(joystick, button);
}

void Engine::AddAccelerationSample(AccelerationEvent const& sample)
{
    RequireInitialised();
    m_AccelerometerFilter->AddSample(sample);
}

void Engine::OnMovieComplete()
{
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->OnMovieComplete();
    }
}

void Engine::OnPromptNo()
{
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->OnPromptNo();
    }
}

void Engine::OnPromptYes()
{
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->OnPromptYes();
    }
}

void Engine::MergeCloudData(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    if (std::shared_ptr<IGame> const game = GetInstalledGame()) {
        game->OnICloudDataReceived(pairs);
    }
}

void Engine::AddListener(ApplicationStateChangeListener* listener) { m_Listeners.insert(listener); }

void Engine::RemoveListener(ApplicationStateChangeListener* listener) { m_Listeners.erase(listener); }

template <typename Notify>
void Engine::NotifyListeners(Notify notify)
{
    // A listener may create or destroy listeners while it is told (shutdown
    // deletes objects that listen), so walk a copy and skip the departed.
    auto const listeners = m_Listeners;
    for (ApplicationStateChangeListener* listener : listeners) {
        if (m_Listeners.count(listener) != 0) {
            notify(*listener);
        }
    }
}

float Engine::GetDisplayScale() const
{
    float const w = m_ScreenRect.right - m_ScreenRect.left;
    float const h = m_ScreenRect.upper - m_ScreenRect.lower;
    float scale;
    if (h >= 600.0f && h <= 640.0f) {
        scale = 2.0f;
    } else if (h < 600.0f) {
        // The phone steps below would draw every height from 320 to 599 at 1,
        // showing up to half as much again as the design screen with tiny
        // text (640 x 480, 1200 x 500 windows): below the 2x band the design
        // screen is fitted to the window, as phone screens under 320 are.
        scale = (w / h < 1.5f) ? w / 480.0f : h / 320.0f;
    } else {
        scale = std::max(1.0f, std::floor(h / 320.0f));
    }
    if (std::fabs(h - 1668.0f) < 1.0f) {
        scale = 4.34375f;
    }
    if (std::fabs(h - 2048.0f) < 1.0f) {
        scale = 16.0f / 3.0f;
    }
    // The steps above suit phone screens. On a desktop's 4:3 modes (800 x 600,
    // 1280 x 960) they would show less than the 480 x 320 design screen and
    // cut off what menus place near its edges, so the design always fits.
    if (w > 0.0f && h > 0.0f) {
        scale = std::min(scale, std::min(w / 480.0f, h / 320.0f));
    }
    return scale;
}

} // namespace ZEngine
