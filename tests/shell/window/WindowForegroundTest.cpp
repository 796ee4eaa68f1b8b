// Where SDL's word is all there is (a window that is no X11 one), the game
// pauses on a focus loss until the focus comes back. (On X11 the facts are
// the server's: WindowForegroundRunTest and WindowManagerRunTest.)
#include "shell/ShellFakes.h"

#include "shell/window/WindowForeground.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using WindowForegroundTest = ShellTest::ShellFixture;

SDL_Event WindowEvent(SDL_WindowEventID id)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(id);
    return event;
}

TEST_F(WindowForegroundTest, WithOnlySDLsWordAFocusLossPausesTheGameUntilTheFocusComesBack)
{
    Launch();
    RunPasses(2, [&] { m_Shell->ApplicationDidBecomeActive(); });
    App::WindowForeground foreground(nullptr);
    auto const now = std::chrono::steady_clock::now();

    RunPasses(2, [&] {
        foreground.Note(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        foreground.Settle(*m_Shell, now);
    });
    EXPECT_FALSE(m_Shell->IsActive());
    // Nothing new: the loss still holds.
    foreground.Settle(*m_Shell, now + std::chrono::seconds(5));
    EXPECT_FALSE(m_Shell->IsActive());

    RunPasses(2, [&] {
        foreground.Note(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        foreground.Settle(*m_Shell, now + std::chrono::seconds(6));
    });
    EXPECT_TRUE(m_Shell->IsActive());
}

TEST_F(WindowForegroundTest, WithOnlySDLsWordAnExposedWindowOfAPausedGameIsDrawnAgain)
{
    Launch();
    App::WindowForeground foreground(nullptr);
    auto const now = std::chrono::steady_clock::now();
    RunPasses(2, [&] { foreground.Settle(*m_Shell, now); }); // starts it playing
    RunPasses(2, [&] {
        foreground.Note(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        foreground.Settle(*m_Shell, now);
    });
    m_Log.Take();

    RunPasses(1, [&] {
        foreground.Note(WindowEvent(SDL_WINDOWEVENT_EXPOSED));
        foreground.Settle(*m_Shell, now);
    });
    EXPECT_THAT(m_Log.Take(), testing::ElementsAre("Render", "Present"));
    EXPECT_FALSE(m_Shell->IsActive());
}

} // namespace
