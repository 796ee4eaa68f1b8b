/*
 * Follows a display choice from a game thread to the window's own provider. The wrapper answers
 * Apply at once, from what the window's provider offers, and leaves the change itself on the
 * MainThreadQueue; the window changes when RunPending is called, here by the test's thread in the
 * part of the main thread. Until then queries still give the old choice.
 */
#include "shell/window/MainThreadDisplayProvider.h"

#include "services/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A window's provider that notes on which thread each apply ran.
class ThreadNotingProvider : public App::FakeDisplayProvider {
public:
    ThreadNotingProvider() : FakeDisplayProvider({{800, 600}, {1280, 720}}, {800, 600}, 0) {}

    bool Apply(App::Resolution const& resolution, std::string const& windowMode) override
    {
        // Noted before the call is passed on; the base class then does the counting and changes
        // the current choice, which the test reads back.
        appliedOn = std::this_thread::get_id();
        return FakeDisplayProvider::Apply(resolution, windowMode);
    }

    // A default id stands for no thread, so it cannot equal the test's own thread if Apply never
    // ran.
    std::thread::id appliedOn;
};

} // namespace

TEST(MainThreadDisplayProviderTest, AnApplyFromTheGameThreadRunsOnTheMainThreadQueueAndThenShowsTheNewChoice)
{
    App::MainThreadQueue mainThread;
    auto const window = std::make_shared<ThreadNotingProvider>();
    auto const provider = std::make_shared<App::MainThreadDisplayProvider>(window, mainThread);

    bool accepted = false;
    std::thread game([&] { accepted = provider->Apply({1280, 720}, "borderless"); });
    // The queue is not run until after this join, so an Apply that waited for the main thread
    // would hang the test here. The join also makes it sound to read accepted, which the other
    // thread wrote.
    game.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(window->GetApplyCount(), 0) << "nothing happens off the main thread";

    std::vector<App::Resolution> resolutions;
    App::Resolution current;
    provider->GetDisplayResolutions(resolutions, current);
    EXPECT_EQ(current, (App::Resolution{800, 600})) << "still the choice in force";

    EXPECT_EQ(mainThread.RunPending(), 1u);
    EXPECT_EQ(window->GetApplyCount(), 1);
    EXPECT_EQ(window->appliedOn, std::this_thread::get_id());
    provider->GetDisplayResolutions(resolutions, current);
    EXPECT_EQ(current, (App::Resolution{1280, 720}));
    std::vector<std::string> modes;
    int mode = -1;
    provider->GetWindowModes(modes, mode);
    EXPECT_EQ(modes[static_cast<std::size_t>(mode)], "borderless");
}

TEST(MainThreadDisplayProviderTest, AChoiceTheDisplayDoesNotOfferIsRefusedWithoutPostingAnything)
{
    App::MainThreadQueue mainThread;
    auto const window = std::make_shared<ThreadNotingProvider>();
    auto const provider = std::make_shared<App::MainThreadDisplayProvider>(window, mainThread);
    // Each call is wrong in one part only: first a size that is not among the two offered, then a
    // mode that is unknown for a size that is. The empty queue afterwards shows that both were
    // turned down before posting.
    EXPECT_FALSE(provider->Apply({1024, 768}, "windowed"));
    EXPECT_FALSE(provider->Apply({800, 600}, "stretched"));
    EXPECT_EQ(mainThread.RunPending(), 0u);
}
