/*
 * Checks how App::Camera turns a viewport, a zoom and its position into the view of each layer,
 * and how it sets and restores the GL matrices for drawing. Cameras are spawned from a record and
 * then told their viewport, which the view size and the mappings depend on. Layers with special
 * parallax, scrolling or design size are built by writing a record and reading it back. The
 * scrolling rule is also tested alone as a plain function, and the matrix test needs a GL context.
 */
#include "game/objects/Camera.h"

#include "game/level/LevelLayer.h"

#include "engine/renderer/Renderer.h"
#include "util/BinaryReader.h"
#include "util/SaveState.h"

#include "assetwriter/LevelLayerWriter.h"
#include "support/GLTest.h"
#include "support/LevelFixture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <sstream>

using AssetWriter::ObjectRecord;

namespace {

// The defaults describe a layer that follows the camera fully, with no scroll extent and no design
// size, so a test sets only what it is about.
struct LayerSetup {
    b2Vec2 parallax{1.0f, 1.0f};
    b2Vec2 scrollExtent{0.0f, 0.0f};
    b2Vec2 designSize{0.0f, 0.0f};
    bool usesDesignSize = false;
};

// A layer read from its level-stream record.
std::shared_ptr<App::LevelLayer> MakeLayer(App::LevelTask& level, LayerSetup const& setup)
{
    AssetWriter::LevelLayerRecord record;
    record.id = 3;
    record.parallax[0] = setup.parallax.x;
    record.parallax[1] = setup.parallax.y;
    record.scrollExtent[0] = setup.scrollExtent.x;
    record.scrollExtent[1] = setup.scrollExtent.y;
    record.designSize[0] = setup.designSize.x;
    record.designSize[1] = setup.designSize.y;
    record.usesDesignSize = setup.usesDesignSize ? 1 : 0;
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevelLayer(stream, record);
    auto const& bytes = stream.GetBytes();
    // The string is built from the byte range and not from a C string, since the record contains
    // zero bytes. The reader owns the stream.
    ZUtil::BinaryReader reader(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
    return std::make_shared<App::LevelLayer>(&level, reader);
}

// The bounds have their centre at (200, 150), where the camera starts. Their size of 200 by 200
// does not decide the view, which comes from viewport and zoom.
ObjectRecord CameraRecord()
{
    ObjectRecord record;
    record.type = App::ObjectType::Camera;
    record.bounds[0] = 100.0f;
    record.bounds[1] = 50.0f;
    record.bounds[2] = 300.0f;
    record.bounds[3] = 250.0f;
    return record;
}

// A 960 by 640 pixel screen at zoom 2: a view of 480 by 320 world units.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() : m_Camera(m_Fixture.Spawn<App::Camera>(CameraRecord()))
    {
        // ScreenRect takes the two x edges first and then the two y edges.
        m_Camera->OnViewportChanged(ZEngine::ScreenRect{0.0f, 960.0f, 0.0f, 640.0f}, 2.0f);
    }

    // Must stay declared before m_Camera: members are initialised in this order, and the
    // constructor spawns the camera from the fixture.
    TestSupport::LevelFixture m_Fixture;
    std::shared_ptr<App::Camera> m_Camera;
};

// Allows 0.001 for rounding, since the mappings divide and multiply by the zoom.
void ExpectNear(b2Vec2 const& actual, b2Vec2 const& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

} // namespace

TEST_F(CameraTest, StartsCentredOnItsRecordWithAViewOfTheScreenDividedByTheZoom)
{
    EXPECT_EQ(m_Camera->GetPosition(), b2Vec2(200.0f, 150.0f));
    EXPECT_EQ(m_Camera->GetZoom(), 2.0f);
    EXPECT_EQ(m_Camera->GetViewSize(), b2Vec2(480.0f, 320.0f));
    // Half the view, 240 by 160, on each side of (200, 150) gives -40..440 and -10..310.
    b2AABB const view = m_Camera->GetViewAABB(m_Fixture.Layer());
    EXPECT_EQ(view.lowerBound, b2Vec2(-40.0f, -10.0f));
    EXPECT_EQ(view.upperBound, b2Vec2(440.0f, 310.0f));
}

TEST_F(CameraTest, ScreenAndWorldPointsMapBothWaysForEveryKindOfLayer)
{
    LayerSetup halfParallax;
    halfParallax.parallax = b2Vec2(0.5f, 0.25f);
    LayerSetup pinned;
    pinned.parallax = b2Vec2(0.0f, 0.0f);
    // No layer at all, a layer that follows fully, one with different partial parallax on each
    // axis, and one that does not follow.
    std::array<std::shared_ptr<App::LevelLayer>, 4> const layers{
        nullptr, m_Fixture.Layer(), MakeLayer(m_Fixture.Level(), halfParallax), MakeLayer(m_Fixture.Level(), pinned)};

    // Without a layer the viewport centre is the camera position.
    ExpectNear(m_Camera->ScreenToWorld(b2Vec2(480.0f, 320.0f), nullptr), b2Vec2(200.0f, 150.0f));
    ExpectNear(m_Camera->WorldToScreen(b2Vec2(200.0f, 150.0f), nullptr), b2Vec2(480.0f, 320.0f));
    // A pinned layer behaves like the screen: its origin sits at the lower left corner.
    ExpectNear(m_Camera->WorldToScreen(b2Vec2(0.0f, 0.0f), layers[3]), b2Vec2(0.0f, 0.0f));
    ExpectNear(m_Camera->WorldToScreen(b2Vec2(480.0f, 320.0f), layers[3]), b2Vec2(960.0f, 640.0f));

    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (b2Vec2 const screen : {b2Vec2(0.0f, 0.0f), b2Vec2(123.0f, 456.0f), b2Vec2(960.0f, 640.0f)}) {
            SCOPED_TRACE(testing::Message() << "layer " << i << ", screen " << screen.x << "," << screen.y);
            // The round trip has to return the starting point, so both directions must use the
            // same layer centre and zoom.
            ExpectNear(m_Camera->WorldToScreen(m_Camera->ScreenToWorld(screen, layers[i]), layers[i]), screen);
        }
    }
}

TEST_F(CameraTest, ParallaxScalesHowFarALayerFollowsTheCamera)
{
    LayerSetup pinned;
    pinned.parallax = b2Vec2(0.0f, 0.0f);
    LayerSetup half;
    half.parallax = b2Vec2(0.5f, 1.0f);
    // Pinned as well, so the design size is the only difference between the two.
    LayerSetup designed = pinned;
    designed.designSize = b2Vec2(100.0f, 60.0f);
    designed.usesDesignSize = true;
    auto pinnedLayer = MakeLayer(m_Fixture.Level(), pinned);
    auto halfLayer = MakeLayer(m_Fixture.Level(), half);
    auto designedLayer = MakeLayer(m_Fixture.Level(), designed);

    b2Vec2 const before = m_Camera->GetLayerPosition(halfLayer);
    m_Camera->SetPosition(m_Camera->GetPosition() + b2Vec2(100.0f, 10.0f));
    b2Vec2 const after = m_Camera->GetLayerPosition(halfLayer);
    // The camera moved by (100, 10). With parallax 0.5 across and 1 upwards the layer's view moves
    // by 50 and 10.
    EXPECT_FLOAT_EQ(after.x - before.x, 50.0f);
    EXPECT_FLOAT_EQ(after.y - before.y, 10.0f);

    // At parallax 0 the camera position drops out: the centre is half the view, or half the design
    // size of 100 by 60 if the layer uses one.
    EXPECT_EQ(m_Camera->GetLayerPosition(pinnedLayer), b2Vec2(240.0f, 160.0f));
    EXPECT_EQ(m_Camera->GetLayerPosition(designedLayer), b2Vec2(50.0f, 30.0f));
    halfLayer->SetOffset(b2Vec2(300.0f, 0.0f));
    // The camera is at x = 300 after the move, so the offset cancels the parallax part. What
    // remains is 120, the other half of the pinned centre 240.
    EXPECT_FLOAT_EQ(m_Camera->GetLayerPosition(halfLayer).x, 0.5f * (300.0f - 300.0f) + 120.0f);
}

TEST(LayerViewCentre, AScrollingAxisCrossesItsExtentAsTheCameraCrossesTheLevel)
{
    App::LayerAxis axis;
    axis.offset = 100.0f;
    axis.scrollExtent = 1000.0f;
    axis.designSize = 50.0f;
    axis.usesDesignSize = true; // the scrolled axis measures with the camera's view all the same
    float const view = 480.0f;
    float const level = 2000.0f;
    struct Case {
        float position;
        float centre;
    };
    // The centre runs from 240 to 1000 - 240 = 760, half a view inside each end of the extent. At
    // 600 the camera has covered (600 - 100) / 2000 = 0.25 of the level, which gives 240 + 0.25 x
    // 520 = 370. Positions before the offset or past the level's length stay at the nearer end.
    for (Case const c : {Case{-50.0f, 240.0f}, Case{100.0f, 240.0f}, Case{600.0f, 240.0f + 0.25f * 520.0f},
                         Case{1100.0f, 500.0f}, Case{2100.0f, 760.0f}, Case{5000.0f, 760.0f}}) {
        EXPECT_FLOAT_EQ(App::GetLayerViewCentre(axis, c.position, view, level), c.centre) << "at " << c.position;
    }
}

TEST_F(CameraTest, SaveAndRestoreBringBackThePosition)
{
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    m_Camera->SaveState(scope);
    m_Camera->SetPosition(b2Vec2(-5.0f, 7.0f));
    // The paused flag is changed after the save too, because it belongs to the restored state just
    // like the position.
    m_Camera->SetPaused(true);
    m_Camera->RestoreState(scope);
    EXPECT_EQ(m_Camera->GetPosition(), b2Vec2(200.0f, 150.0f));
    EXPECT_FALSE(m_Camera->IsPaused());
}

namespace {

class CameraRenderTest : public TestSupport::GLTest {
protected:
    // GL returns the matrix column by column, so elements 12 and 13 are the x and y translation,
    // and 0, 5 and 10 the scales.
    static std::array<float, 16> Matrix(GLenum which)
    {
        std::array<float, 16> m{};
        glGetFloatv(which, m.data());
        return m;
    }

    TestSupport::LevelFixture m_Fixture;
};

} // namespace

TEST_F(CameraRenderTest, BeginRenderSnapsTheLayerToWholePixelsAndEndRenderRestoresBothMatrices)
{
    auto camera = m_Fixture.Spawn<App::Camera>(CameraRecord());
    // At zoom 2 this viewport shows 32 by 16 world units, which gives the extents checked below.
    camera->OnViewportChanged(ZEngine::ScreenRect{0.0f, 64.0f, 0.0f, 32.0f}, 2.0f);
    camera->SetPosition(b2Vec2(10.3f, -10.3f));
    ZRenderer::Renderer renderer;
    // Taken before BeginRender, because EndRender has to bring back exactly what was set before,
    // not an identity matrix.
    auto const projectionBefore = Matrix(GL_PROJECTION_MATRIX);
    auto const modelviewBefore = Matrix(GL_MODELVIEW_MATRIX);

    camera->BeginRender(renderer, m_Fixture.Layer());
    auto const projection = Matrix(GL_PROJECTION_MATRIX);
    auto const modelview = Matrix(GL_MODELVIEW_MATRIX);
    // 20.6 pixels round to 21 and -20.6 to -21: half a world unit each at zoom 2.
    EXPECT_FLOAT_EQ(modelview[12], -10.5f);
    // The world is shifted against the camera, so a camera snapped to -10.5 gives a translation of
    // +10.5.
    EXPECT_FLOAT_EQ(modelview[13], 10.5f);
    // An orthographic projection over the extents (-16..16, -8..8) and depth -100..100.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 16.0f);
    // The depth scale of an orthographic projection is -2 / (far - near), here -2 / 200. The two
    // translations below are zero because the extents are symmetric.
    EXPECT_FLOAT_EQ(projection[10], -2.0f / 200.0f);
    EXPECT_FLOAT_EQ(projection[12], 0.0f);
    EXPECT_FLOAT_EQ(projection[13], 0.0f);

    camera->EndRender(renderer);
    EXPECT_EQ(Matrix(GL_PROJECTION_MATRIX), projectionBefore);
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), modelviewBefore);
}

TEST(CameraMinViewWidth, ZoomsOutOnlyWhereTheViewportWouldShowLessAndIgnoresUnusableValues)
{
    struct Case {
        char const* minViewWidth;
        float width; // of the viewport, 640 high, offered at zoom 2
        float zoom;
        bool logged;
    };
    // The zoom drops to viewport width / minViewWidth when width / zoom falls short of the
    // minimum: 960 / 2 = 480 is below 544, so the zoom becomes about 1.76. Zero means no minimum
    // and is not logged; a negative value or NaN is logged and has no effect. Infinity is logged
    // and limited to 100000, which keeps the zoom above zero.
    Case const cases[] = {
        {"544", 960.0f, 960.0f / 544.0f, false}, // 480 across would be too few
        {"544", 1280.0f, 2.0f, false},           // 640 across are enough
        {"0", 960.0f, 2.0f, false},
        {"-100", 960.0f, 2.0f, true},
        {"nan", 960.0f, 2.0f, true},
        {"inf", 960.0f, 960.0f / 100000.0f, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.minViewWidth);
        TestSupport::LevelFixture fixture;
        ObjectRecord record = CameraRecord();
        record.properties["minViewWidth"] = c.minViewWidth;
        // The property is read while the camera is spawned, so only the spawn is captured.
        testing::internal::CaptureStdout();
        auto const camera = fixture.Spawn<App::Camera>(record);
        std::string const log = testing::internal::GetCapturedStdout();
        camera->OnViewportChanged(ZEngine::ScreenRect{0.0f, c.width, 0.0f, 640.0f}, 2.0f);
        EXPECT_FLOAT_EQ(camera->GetZoom(), c.zoom);
        // A zoom of zero or NaN would make the view size infinite or NaN.
        EXPECT_TRUE(std::isfinite(camera->GetViewSize().x));
        EXPECT_EQ(log.find("minViewWidth") != std::string::npos, c.logged) << log;
    }
}
