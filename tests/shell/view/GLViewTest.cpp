#include "shell/headless/HeadlessGLView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

TEST(GLViewTest, TheFramebufferIsBuiltOnFirstBindKeptAndRebuiltAtTheNewSizeAfterALayout)
{
    App::HeadlessGLView view(48, 32);
    view.SetCurrent();
    int width = -1;
    int height = -1;
    view.GetSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0) << "no framebuffer before the first bind";

    view.BindFrameBuffer();
    view.BindFrameBuffer();
    view.GetSize(&width, &height);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(view.GetFramebufferGeneration(), 1) << "without a layout the framebuffer is reused";

    view.Resize(20, 10);
    view.LayoutSubviews(); // twice is harmless
    view.BindFrameBuffer();
    EXPECT_EQ(view.GetFramebufferGeneration(), 2);
    int onlyHeight = -1;
    view.GetSize(nullptr, &onlyHeight);
    EXPECT_EQ(onlyHeight, 10);
    EXPECT_EQ(view.ReadPixels().size(), 20u * 10u * 4u);
    view.ReleaseCurrent();
}

// The main thread lays the view out while the game thread draws frame
// after frame under the view's lock (a movie's free run): the layout never
// waits for the lock, and the next bind builds the framebuffer anew.
TEST(GLViewTest, ALayoutDoesNotWaitForTheGameThreadsLockAndTheNextBindRebuilds)
{
    App::HeadlessGLView view(48, 32);
    view.SetCurrent();
    view.BindFrameBuffer();
    view.Lock(); // the game thread, drawing
    auto laidOut = std::async(std::launch::async, [&view] { view.LayoutSubviews(); });
    // A generous bound that tells a wait for the lock from a slow machine.
    bool const returned = laidOut.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    view.Unlock();
    laidOut.wait();
    EXPECT_TRUE(returned) << "the layout waited for the view's lock";
    view.BindFrameBuffer();
    EXPECT_EQ(view.GetFramebufferGeneration(), 2);
    view.ReleaseCurrent();
}

} // namespace
