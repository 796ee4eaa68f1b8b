#include "shell/headless/HeadlessGLView.h"

#include <gtest/gtest.h>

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

} // namespace
