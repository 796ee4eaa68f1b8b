// The desktop window's display provider, on SDL's dummy video driver.

#include "shell/window/SDLDisplayProvider.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Gives each test its own 960x640 window on the dummy driver. A provider made in a test body is
// gone before TearDown destroys the window it points to.
class SDLDisplayProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set only for SDL's start-up: programs these tests spawn later must
        // find the real display driver.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The result is kept and checked only after the variable is unset, because a failed ASSERT
        // returns from SetUp at once and would leave the dummy driver set for later programs.
        int const started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_EQ(started, 0) << SDL_GetError();
        window = SDL_CreateWindow("rux", 0, 0, 960, 640, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // gtest runs TearDown even when an ASSERT in SetUp failed, so there may be no window. An
        // existing one goes before the video subsystem it belongs to.
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    SDL_Window* window = nullptr;
};

} // namespace

TEST_F(SDLDisplayProviderTest, OffersTheWindowsSizeAmongTheDisplaysModesAndTheThreeWindowModes)
{
    App::SDLDisplayProvider provider(window, nullptr);
    std::vector<App::Resolution> resolutions;
    App::Resolution current;
    provider.GetDisplayResolutions(resolutions, current);
    EXPECT_EQ(current, (App::Resolution{960, 640}));
    // The window's size need not be a mode of the display, so the provider has to add it to the
    // list; sorting the list again must then change nothing.
    EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), current), resolutions.end());
    EXPECT_EQ(resolutions, App::SortedResolutions(resolutions)) << "merged and sorted";

    std::vector<std::string> modes;
    int mode = -1;
    provider.GetWindowModes(modes, mode);
    EXPECT_EQ(modes, App::StandardWindowModes());
    // A window created without flags is in the first of the standard modes.
    EXPECT_EQ(mode, 0);
}

TEST_F(SDLDisplayProviderTest, ApplyingAWindowedSizeResizesTheWindowAndReportsTheDrawableSize)
{
    int reportedWidth = 0;
    // The callback writes to a local by reference, so reportedWidth is declared before the
    // provider and outlives it.
    App::SDLDisplayProvider provider(window, [&](int width, int height) {
        reportedWidth = width;
        (void)height;
    });
    EXPECT_TRUE(provider.Apply({800, 600}, "windowed"));
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Only a positive width is asked for, because a drawable's size in pixels can differ from the
    // window's 800.
    EXPECT_GT(reportedWidth, 0);
    // An unknown mode and a width of zero are each refused, though the other half of the choice is
    // good.
    EXPECT_FALSE(provider.Apply({800, 600}, "maximised"));
    EXPECT_FALSE(provider.Apply({0, 600}, "windowed"));
}
