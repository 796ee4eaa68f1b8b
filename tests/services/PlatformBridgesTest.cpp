// The display bridges over their providers, and what the web link may open.

#include "persistence/GraphicsSettings.h"
#include "services/PlatformBridges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using App::Resolution;

// The provider and the launcher are set through free functions and outlive a test, so both are
// cleared after each one. The launcher set below also holds a reference to a local of its test.
class PlatformBridgesTest : public testing::Test {
protected:
    ~PlatformBridgesTest() override
    {
        App::InstallDisplayProvider(nullptr);
        App::SetUrlLauncher(nullptr);
    }
};

} // namespace

TEST_F(PlatformBridgesTest, DisplayModesAreMergedAndSortedSmallestFirst)
{
    // 1920x1080 is listed twice and must come out once. The two entries of width 1280 show that
    // equal widths are ordered by height, 720 before 1024.
    std::vector<Resolution> const modes = {{1920, 1080}, {800, 600}, {1920, 1080}, {1280, 1024}, {1280, 720}};
    EXPECT_EQ(App::SortedResolutions(modes),
              (std::vector<Resolution>{{800, 600}, {1280, 720}, {1280, 1024}, {1920, 1080}}));
}

TEST_F(PlatformBridgesTest, WithoutAnInstalledProviderTheBridgesOfferTheFakeDisplay)
{
    std::vector<std::string> modes;
    // Starts at -1, which is no index, so the 0 expected below must have been written by the call.
    int current = -1;
    App::GetWindowModes(modes, current);
    EXPECT_EQ(modes, (std::vector<std::string>{"windowed", "fullscreen", "borderless"}));
    EXPECT_EQ(current, 0);
    std::vector<Resolution> resolutions;
    Resolution size;
    App::GetDisplayResolutions(resolutions, size);
    EXPECT_FALSE(resolutions.empty());
    EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), size), resolutions.end());
}

TEST_F(PlatformBridgesTest, OnlyAPairTheProviderOffersIsAppliedAndBecomesCurrent)
{
    auto provider = std::make_shared<App::FakeDisplayProvider>(std::vector<Resolution>{{800, 600}, {1024, 768}},
                                                               Resolution{800, 600}, 0);
    App::InstallDisplayProvider(provider);
    // Each of these two calls has one half that is not on offer, first the size and then the mode
    // name. Neither may reach the provider, so the count stays 0.
    App::ApplyGraphicsSettings({640, 480}, "windowed");
    App::ApplyGraphicsSettings({1024, 768}, "maximised");
    EXPECT_EQ(provider->GetApplyCount(), 0);
    App::ApplyGraphicsSettings({1024, 768}, "fullscreen");
    EXPECT_EQ(provider->GetApplyCount(), 1);
    std::vector<std::string> modes;
    int mode = -1;
    App::GetWindowModes(modes, mode);
    // Index 1 is "fullscreen", the mode just applied.
    EXPECT_EQ(mode, 1);
}

TEST_F(PlatformBridgesTest, OnlyWellFormedHttpAndHttpsAddressesAreHandedToTheOpener)
{
    std::vector<std::vector<std::string>> launched;
    // Records the argument list instead of starting a program, and reports success.
    App::SetUrlLauncher([&launched](std::vector<std::string> const& argv) {
        launched.push_back(argv);
        return true;
    });
    struct Case {
        char const* url;
        bool opens;
    } const cases[] = {
        {"http://example.org", true},     {"https://example.org/a?b=c#d", true}, {"HTTP://EXAMPLE.ORG", true},
        {"file:///etc/passwd", false},    {"mailto:a@b.c", false},               {"https://", false},
        {"http:///etc", false},           {"https://a.org/x y", false},          {"https://a.org/\x7f", false},
        {"-dhttps://a.org", false},       {"", false},
    };
    for (Case const& c : cases) {
        launched.clear();
        App::OpenURL(c.url);
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u) << c.url;
        // A failed EXPECT_EQ does not end the test, so the emptiness check keeps launched[0] from
        // reading an empty vector.
        if (c.opens && !launched.empty()) {
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url})) << "one argument, no shell";
        }
    }
}
