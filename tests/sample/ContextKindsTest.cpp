// Windows and headless runs draw with desktop OpenGL's compatibility profile
// where they can, with OpenGL ES 1.1 where an EGL gives nothing else: sample
// levels with parallax hills, tiles, sprites, particles, text and menus must
// draw the same frames, byte for byte, on both.
#include "SampleGameFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The sample game on a context of one kind, for one play of a level.
class SampleOnContext : public SampleTests::SampleGameFixture {
public:
    explicit SampleOnContext(App::GLContextKind kind) : SampleGameFixture(960.0f, 640.0f, kind) {}
    void TestBody() override {}
    using SampleGameFixture::PlayLevel;
};

SampleTests::Playthrough PlayOn(App::GLContextKind kind, std::string const& file)
{
    return SampleOnContext(kind).PlayLevel(file);
}

TEST(ContextKindsTest, SampleLevelsAndMenusDrawTheSameFramesOnDesktopOpenGLAsOnOpenGLES)
{
    if (std::optional<std::string> const refusal = TestSupport::OpenGLES1Refusal()) {
        GTEST_SKIP() << *refusal;
    }
    for (char const* file : {"w1-1.plevel", "w2-4.plevel", "ending.plevel", "title.plevel", "w1-select.plevel"}) {
        SCOPED_TRACE(file);
        SampleTests::Playthrough const es = PlayOn(App::GLContextKind::OpenGLES1, file);
        SampleTests::Playthrough const desktop = PlayOn(App::GLContextKind::DesktopCompatibility, file);
        ASSERT_EQ(es.frames.size(), desktop.frames.size());
        for (std::size_t i = 0; i < es.frames.size(); ++i) {
            EXPECT_TRUE(es.frames[i] == desktop.frames[i]) << "frame " << i << " of those kept differs";
        }
        EXPECT_GT(es.pixels, 0.0) << "nothing was drawn: the comparison proves nothing";
    }
}

} // namespace
