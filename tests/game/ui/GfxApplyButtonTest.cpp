// The graphics apply button hands the screen's two picks to the platform.

#include "MenuScene.h"

#include "game/ui/GraphicsButtons.h"
#include "services/PlatformBridges.h"

using namespace MenuTests;

namespace {

// Offers two modes and two sizes and records every pair applied.
class RecordingDisplay : public App::IDisplayProvider {
public:
    void GetWindowModes(std::vector<std::string>& modes, int& current) override
    {
        modes = {"windowed", "fullscreen"};
        current = 0;
    }
    void GetDisplayResolutions(std::vector<App::Resolution>& resolutions, App::Resolution& current) override
    {
        resolutions = {{800, 600}, {1024, 768}};
        current = {800, 600};
    }
    bool Apply(App::Resolution const& resolution, std::string const& windowMode) override
    {
        // Keeps each call in order, repeats included, so a test can count presses as well as
        // compare the pairs.
        applied.push_back({resolution, windowMode});
        return true;
    }
    std::vector<std::pair<App::Resolution, std::string>> applied;
};

// Level 20 has both choosers and the apply button. Level 21 lacks the window mode chooser, so a
// press there has no mode to go with its size.
class GfxApplyButtonTest : public MenuScene {
protected:
    void SetUp() override
    {
        // The display goes in before the test opens a screen, so the choosers find these modes and
        // sizes when they start.
        App::InstallDisplayProvider(display);
        LevelRecord both = Screen(20);
        Place(both, Button(5, b2Vec2(100, 250), "GfxWindowModeButton"));
        Place(both, Button(6, b2Vec2(100, 200), "GfxResolutionButton"));
        Place(both, Button(7, b2Vec2(100, 100), "GfxApplyButton"));
        AddLevel(both);
        LevelRecord sizeOnly = Screen(21);
        Place(sizeOnly, Button(6, b2Vec2(100, 200), "GfxResolutionButton"));
        Place(sizeOnly, Button(7, b2Vec2(100, 100), "GfxApplyButton"));
        AddLevel(sizeOnly);
    }
    // The provider is installed globally, so it is taken out again to keep it from reaching the
    // next test.
    void TearDown() override { App::InstallDisplayProvider(nullptr); }

    std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
};

} // namespace

TEST_F(GfxApplyButtonTest, EachPressAppliesTheCurrentPicksOnlyWhenBothChoosersArePresent)
{
    Open();
    Go(20);
    // Two presses with nothing changed between them must both reach the display, each with 800 x
    // 600 and "windowed".
    Tap(100, 100);
    Tap(100, 100);
    Tap(100, 250); // fullscreen
    Tap(100, 200); // 1024 x 768
    Tap(100, 100);
    // This has to stop the test on failure, because entries 0 and 2 are read below.
    ASSERT_EQ(display->applied.size(), 3u) << "unchanged picks are applied again";
    EXPECT_EQ(display->applied[0].first, (App::Resolution{800, 600}));
    EXPECT_EQ(display->applied[0].second, "windowed");
    EXPECT_EQ(display->applied[2].first, (App::Resolution{1024, 768}));
    EXPECT_EQ(display->applied[2].second, "fullscreen");

    Go(21);
    Tap(100, 100);
    // The count is still 3, so the press on level 21 applied nothing.
    EXPECT_EQ(display->applied.size(), 3u);
}
