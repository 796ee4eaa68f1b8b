// Levels with a project, drawn headless: per-layer cameras, clipping, the
// solo-layer key, texture-group backdrops, turbo, templates and faded restores.
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelBackdropFormat.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "game/objects/Camera.h"
#include "game/objects/ObjectData.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/ObjectRecordWriter.h"
#include "assetwriter/TextureWriter.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/renderer/Renderer.h"
#include "persistence/PersistentData.h"
#include "util/TimeStep.h"

#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/LevelFiles.h"
#include "support/TempDir.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using AssetWriter::LevelLayerRecord;
using AssetWriter::LevelObjectEntry;
using AssetWriter::LevelRecord;
using AssetWriter::ObjectRecord;
using AssetWriter::TileQuad;
using TestSupport::Pixel;

constexpr float Frame = 1.0f / 60.0f;
constexpr std::uint64_t CameraTemplate = 500;
constexpr std::uint64_t NothingTemplate = 501;
// An actor whose animation set the bundle lacks until a test writes it.
constexpr std::uint64_t UndrawnTemplate = 502;

Pixel const Red(255, 0, 0, 255);
Pixel const Blue(0, 0, 255, 255);
Pixel const Green(0, 255, 0, 255);
Pixel const Clear(0, 0, 0, 0);

ObjectRecord CameraRecord(float x, float y)
{
    ObjectRecord record;
    record.type = App::ObjectType::Camera;
    record.bounds[0] = x - 1;
    record.bounds[1] = y - 1;
    record.bounds[2] = x + 1;
    record.bounds[3] = y + 1;
    return record;
}

// A 480 by 240 level seen through a camera at (300, 240) on a 64 by 64
// pixel screen (7.5 world units a pixel): a clipped red layer wider than the
// level, a blue 480x320 design-size layer that stays put, and a green
// unclipped layer at half parallax.
LevelRecord Scene()
{
    LevelRecord level;
    level.width = 480.0f;
    level.height = 240.0f;
    LevelLayerRecord clipped;
    clipped.id = 1;
    LevelLayerRecord design;
    design.id = 2;
    design.parallax[0] = design.parallax[1] = 0.0f;
    design.designSize[0] = 480.0f;
    design.designSize[1] = 320.0f;
    design.usesDesignSize = 1;
    design.clipped = 0;
    LevelLayerRecord parallax;
    parallax.id = 3;
    parallax.parallax[0] = parallax.parallax[1] = 0.5f;
    parallax.clipped = 0;
    level.layers = {clipped, design, parallax};
    level.backdrop.textures = {TestSupport::SolidTexture(4, 255, 0, 0), TestSupport::SolidTexture(4, 0, 0, 255),
                               TestSupport::SolidTexture(4, 0, 255, 0)};
    level.backdrop.tileSets = {AssetWriter::MakeTileSet(1, 0, {TileQuad{0, 0, 600, 480}}),
                               AssetWriter::MakeTileSet(2, 1, {TileQuad{0, 0, 60, 60}}),
                               AssetWriter::MakeTileSet(3, 2, {TileQuad{30, 400, 90, 480}})};
    level.objects = {LevelObjectEntry{CameraRecord(300, 240), 1}};
    level.objects[0].record.id = 1;
    return level;
}

class LevelSceneTest : public TestSupport::GLTest {
protected:
    LevelSceneTest()
    {
        std::filesystem::create_directories(m_Bundle.Path() / "Media/Texture Groups");
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&m_Engine);
        m_Engine.Init(false, "", m_Bundle.Path().string(), m_Documents.Path().string(), Width, Height);
        WriteProject();
        m_Project = std::make_unique<App::Project>(&m_Mutex, App::ProjectFormat::ProjectFile);
    }

    ~LevelSceneTest() override
    {
        m_Project.reset();
        m_Engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    // Properties, no levels, samples or music, and three templates: a
    // camera, a record that makes no object and an actor without art.
    void WriteProject()
    {
        AssetWriter::StreamWriter out;
        out.WriteTypeIdentifier(App::ProjectFormat::TypeIdentifier.data());
        out.WriteStringMap({});
        out.WriteInt32(0);
        out.WriteStringMap({});
        out.WriteInt32(0);
        out.WriteInt32(3);
        ObjectRecord camera = CameraRecord(10, 10);
        camera.classId = CameraTemplate;
        ObjectRecord nothing;
        nothing.type = App::ObjectType::None;
        nothing.classId = NothingTemplate;
        AssetWriter::ObjectRecordWriter(out).Write(camera);
        AssetWriter::ObjectRecordWriter(out).Write(nothing);
        ObjectRecord actor = CameraRecord(20, 20);
        actor.type = App::ObjectType::Actor;
        actor.classId = UndrawnTemplate;
        AssetWriter::ObjectRecordWriter(out).Write(actor);
        out.SaveGzip((m_Bundle.Path() / App::ProjectFormat::ProjectFile).string());
    }

    std::shared_ptr<App::LevelTask> Load(LevelRecord const& level)
    {
        return std::make_shared<App::LevelTask>(&m_Mutex, m_Project.get(), m_Files.Write(level));
    }

    // A frame as the engine draws it, over what an earlier frame left (a
    // clear wrongly left out shows that).
    void Draw(App::LevelTask& level)
    {
        glViewport(0, 0, Width, Height);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ZRenderer::Renderer& renderer = *m_Engine.GetRenderer();
        renderer.BeginFrame();
        level.OnRender(renderer);
        renderer.EndFrame();
    }

    // The frame the level draws with the renderer's savings off and on (read
    // at load, so the record is loaded for each), the pixels each covered and
    // blended, and the quads each sent.
    struct SavingsFrames {
        std::vector<std::uint8_t> plain, saving;
        double plainPixels = 0.0, savingPixels = 0.0;
        double savingBlended = 0.0;
        std::uint64_t plainQuads = 0, savingQuads = 0;
    };
    SavingsFrames DrawWithAndWithoutSavings(LevelRecord const& record,
                                            std::function<void(App::LevelTask&)> const& change = {})
    {
        SavingsFrames frames;
        ZRenderer::Renderer& renderer = *m_Engine.GetRenderer();
        for (bool savings : {false, true}) {
            renderer.SetSavingsEnabled(savings);
            auto level = Load(record);
            if (change) {
                change(*level);
            }
            renderer.ResetStats();
            renderer.SetStatsEnabled(true);
            Draw(*level);
            renderer.SetStatsEnabled(false);
            (savings ? frames.saving : frames.plain) = Context().ReadPixels();
            (savings ? frames.savingPixels : frames.plainPixels) = renderer.GetStats().pixels;
            (savings ? frames.savingQuads : frames.plainQuads) = renderer.GetStats().quads;
            if (savings) {
                frames.savingBlended = renderer.GetStats().blendedPixels;
            }
        }
        return frames;
    }

    void PressSoloKey(App::LevelTask& level)
    {
        ZUtil::TimeStep const ts(1, Frame, Frame);
        m_Engine.GetBufferedKeyboardInput()->OnKeyDown(0x6C);
        level.OnUpdate(ts);
        m_Engine.Update(ts);
        m_Engine.GetBufferedKeyboardInput()->OnKeyUp(0x6C);
        m_Engine.Update(ts);
    }

    TestSupport::TempDir m_Bundle;
    TestSupport::TempDir m_Documents;
    ZEngine::Engine m_Engine;
    std::recursive_mutex m_Mutex;
    std::unique_ptr<App::Project> m_Project;
    TestSupport::LevelFiles m_Files;
};

} // namespace

TEST_F(LevelSceneTest, EachLayerIsDrawnThroughTheCameraAndClippedLayersStopAtTheLevelsEdges)
{
    auto level = Load(Scene());
    Draw(*level);
    EXPECT_EQ(PixelAt(30, 5), Red);
    EXPECT_EQ(PixelAt(4, 14), Blue) << "the design-size layer, drawn after the red one";
    EXPECT_EQ(PixelAt(4, 58), Green) << "half parallax, not clipped";
    EXPECT_EQ(PixelAt(30, 40), Clear) << "above the level the clipped layer is cut off";
    EXPECT_EQ(PixelAt(55, 5), Red);
    EXPECT_EQ(PixelAt(60, 5), Clear) << "the level ends at x 56 on screen, though its left edge is off screen";

    level->FindLayer(2)->SetVisible(false);
    Draw(*level);
    EXPECT_EQ(PixelAt(4, 14), Red);
}

TEST_F(LevelSceneTest, TheSoloKeyShowsEachLayerAloneInTurnAndANewLevelShowsThemAll)
{
    auto level = Load(Scene());
    PressSoloKey(*level);
    Draw(*level);
    EXPECT_EQ(PixelAt(4, 14), Red);
    EXPECT_EQ(PixelAt(4, 58), Clear);
    PressSoloKey(*level);
    Draw(*level);
    EXPECT_EQ(PixelAt(30, 5), Clear);
    EXPECT_EQ(PixelAt(4, 14), Blue);
    EXPECT_EQ(level->GetSoloLayer(), 2);

    auto next = Load(Scene());
    EXPECT_EQ(next->GetSoloLayer(), 0);
    Draw(*next);
    EXPECT_EQ(PixelAt(4, 58), Green);

    PressSoloKey(*level);
    PressSoloKey(*level);
    EXPECT_EQ(level->GetSoloLayer(), 0) << "after the last layer, all again";
}

TEST_F(LevelSceneTest, ABackdropTakesItsTexturesFromTheProjectsTextureGroup)
{
    AssetWriter::StreamWriter group;
    group.WriteBytes(std::vector<unsigned char>(16, 0x5A));
    group.WriteInt32(2);
    AssetWriter::WriteTexture(group, TestSupport::SolidTexture(4, 0, 255, 0));
    AssetWriter::WriteTexture(group, TestSupport::SolidTexture(4, 0, 0, 255));
    group.SaveGzip((m_Bundle.Path() / "Media/Texture Groups/scenery.ptex").string());

    LevelRecord record = Scene();
    record.backdrop.textures.clear();
    record.backdrop.textureGroup = std::make_pair("scenery", "scenery.ptex");
    record.backdrop.tileSets = {AssetWriter::MakeTileSet(1, 1, {TileQuad{0, 0, 600, 480}})};
    auto level = Load(record);
    auto const& textures = level->GetBackdrop()->GetTextures();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures, m_Project->GetTextureGroup("scenery", "scenery.ptex")) << "shared, not read again";
    Draw(*level);
    EXPECT_EQ(PixelAt(30, 5), Blue);

    // A group file name that leaves its folder fails the level as data.
    record.backdrop.textureGroup = std::make_pair("other", "../../escape.ptex");
    EXPECT_THROW(Load(record), ZUtil::DataException);
}

TEST_F(LevelSceneTest, TurboModeSpeedsTheLevelUpOnceItIsLoaded)
{
    EXPECT_FLOAT_EQ(Load(Scene())->GetSpeed(), 1.0f);
    m_Project->GetPersistentData().SetBool("turbo-mode", true, App::OnConflict::KeepLocal, false);
    auto level = Load(Scene());
    EXPECT_FLOAT_EQ(level->GetSpeed(), 1.4f);
}

TEST_F(LevelSceneTest, ObjectsAreMadeFromTheProjectsTemplatesOnceEachForFindOrCreate)
{
    auto level = Load(Scene());
    auto layer = level->GetLayer(0);
    std::uint64_t const next = level->GenerateId() + 1;
    EXPECT_EQ(level->CreateObject(NothingTemplate, layer), nullptr);
    EXPECT_EQ(level->CreateObject(999, layer), nullptr) << "no such template";
    auto made = level->FindOrCreateObject(CameraTemplate, layer);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetId(), next + 1) << "the record of no kind used an id all the same";
    EXPECT_EQ(made->GetObjectDataPtr(), m_Project->FindObjectTemplate(CameraTemplate));
    EXPECT_EQ(level->FindOrCreateObject(CameraTemplate, layer), made) << "found in the pending list";
    EXPECT_NE(level->GetActiveCamera(), made) << "the file's camera came first";
}

// A template whose animation set cannot be read is a fault of the game's
// files: made while the level runs, it is not made, and the game ends with
// one message naming the set's file and why, however often it is asked for.
// Once the file is there it is made.
TEST_F(LevelSceneTest, AnObjectWhoseAnimationSetCannotBeReadEndsTheGameWithOneMessageNamingTheFile)
{
    auto level = Load(Scene());
    auto layer = level->GetLayer(0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(level->CreateObject(UndrawnTemplate, layer), nullptr);
    EXPECT_EQ(level->FindOrCreateObject(UndrawnTemplate, layer), nullptr);
    std::string const output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Error: The game's data could not be loaded. Animation set \"" + m_Bundle.Path().string() +
                          "/Media/Anims/502.panims\" could not be loaded: the file is missing.\n");
    level->OnUpdate(ZUtil::TimeStep(1, Frame, Frame));

    AssetWriter::AnimationSetRecord art;
    art.textures = {TestSupport::SolidTexture(4, 255, 0, 0)};
    art.clips = {AssetWriter::AnimationClipRecord{0, "idle", 10, {AssetWriter::FullFrame(0, 1)}, {}}};
    AssetWriter::SaveAnimationSet(m_Bundle.Path().string(), UndrawnTemplate, art);
    auto made = level->CreateObject(UndrawnTemplate, layer);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(level->CloneObject(made, layer), nullptr);
}

TEST_F(LevelSceneTest, AFadedRestoreFadesToBlackRestoresAndFadesBack)
{
    m_Project->Start();
    ZUtil::TimeStep const ts(1, Frame, Frame);
    m_Engine.Update(ts); // the fade task joins the task list
    auto level = Load(Scene());
    level->OnUpdate(ts); // the snapshot of the fresh level
    auto camera = level->GetActiveCamera();
    camera->SetPosition(b2Vec2(1.0f, 2.0f));

    level->RequestRestoreState(true, true);
    EXPECT_TRUE(level->IsRestorePending());
    level->OnUpdate(ts);
    EXPECT_EQ(camera->GetPosition(), b2Vec2(1.0f, 2.0f)) << "not before the screen is black";
    for (int frame = 0; frame < 40; ++frame) {
        m_Engine.Update(ts); // the fade task

    }
    EXPECT_TRUE(level->IsRestorePending());
    level->OnUpdate(ts);
    EXPECT_FALSE(level->IsRestorePending());
    EXPECT_EQ(camera->GetPosition(), b2Vec2(300.0f, 240.0f));
}

TEST_F(LevelSceneTest, TileSetsDrawByDepthAndBlendWithTheirLayersAlpha)
{
    LevelRecord record = Scene();
    auto under = AssetWriter::MakeTileSet(1, 1, {TileQuad{0, 0, 600, 480}});
    under.depth = 1;
    auto over = AssetWriter::MakeTileSet(1, 0, {TileQuad{0, 0, 150, 480}});
    over.depth = 2;
    record.backdrop.tileSets = {over, under}; // stream order is not drawing order
    auto level = Load(record);
    Draw(*level);
    EXPECT_EQ(PixelAt(5, 5), Red) << "depth 2 over depth 1";
    EXPECT_EQ(PixelAt(30, 5), Blue);

    level->FindLayer(1)->SetAlpha(0.5f);
    Draw(*level);
    Pixel const half = PixelAt(30, 5);
    EXPECT_NEAR(half.b, 128, 2) << "blended at half strength over the clear screen";
    EXPECT_EQ(half.r, 0);
}

// The tile set's vertices, floats as MakeTileSet writes them, written again
// in other component types: positions at 0 and texture coordinates at
// texCoordOffset of each stride (a stride of 0 packs each array apart, the
// coordinates after all the positions).
AssetWriter::TileSetRecord Retyped(AssetWriter::TileSetRecord record, std::uint32_t vertexType,
                                   std::uint32_t texCoordType, std::int32_t texCoordOffset, std::int32_t stride)
{
    namespace Format = App::LevelBackdropFormat;
    auto const write = [](std::uint32_t type, float value, unsigned char* at) {
        auto const put = [at](auto typed) { std::memcpy(at, &typed, sizeof typed); };
        switch (type) {
        case Format::TypeByte: put(static_cast<std::int8_t>(value)); break;
        case Format::TypeShort: put(static_cast<std::int16_t>(value)); break;
        case Format::TypeFixed: put(static_cast<std::int32_t>(value * 65536.0f)); break;
        default: put(value);
        }
    };
    std::size_t const vertices = record.vertexData.size() / 16;
    int const vertexSize = Format::ComponentSize(vertexType);
    int const texCoordSize = Format::ComponentSize(texCoordType);
    auto const step = [stride](int size) { return static_cast<std::size_t>(stride != 0 ? stride : 2 * size); };
    std::vector<unsigned char> data(
        std::max(vertices * step(vertexSize), static_cast<std::size_t>(texCoordOffset) + vertices * step(texCoordSize)));
    for (std::size_t v = 0; v < vertices; ++v) {
        float xyuv[4];
        std::memcpy(xyuv, record.vertexData.data() + 16 * v, sizeof xyuv);
        unsigned char* const position = data.data() + v * step(vertexSize);
        unsigned char* const texCoord = data.data() + static_cast<std::size_t>(texCoordOffset) + v * step(texCoordSize);
        write(vertexType, xyuv[0], position);
        write(vertexType, xyuv[1], position + vertexSize);
        write(texCoordType, xyuv[2], texCoord);
        write(texCoordType, xyuv[3], texCoord + texCoordSize);
    }
    record.vertexData = data;
    record.vertexType = vertexType;
    record.texCoordType = texCoordType;
    record.vertexOffset = 0;
    record.texCoordOffset = texCoordOffset;
    record.stride = stride;
    return record;
}

// Level data may give a tile set's vertices as bytes, shorts, fixed point or
// floats, as OpenGL ES takes them all; desktop OpenGL takes no bytes or fixed
// point, and the picture must not change with the kind of context.
TEST_F(LevelSceneTest, TileSetsOfEveryVertexTypeDrawAsTheirFloatsDo)
{
    namespace Format = App::LevelBackdropFormat;
    LevelRecord record = Scene();
    // Within a byte's range, on the design-size layer: a square whose
    // texture coordinates put the texture's red texel left, its blue right.
    AssetWriter::TextureRecord redBlue;
    redBlue.width = 2;
    redBlue.height = 1;
    redBlue.magFilter = GL_NEAREST;
    redBlue.minFilter = GL_NEAREST;
    redBlue.levels = {{255, 0, 0, 255, 0, 0, 255, 255}};
    record.backdrop.textures = {redBlue};
    auto const floats = AssetWriter::MakeTileSet(2, 0, {TileQuad{0, 0, 120, 120}});
    record.backdrop.tileSets = {floats};
    auto level = Load(record);
    Draw(*level);
    std::vector<std::uint8_t> const wanted = Context().ReadPixels();
    ASSERT_EQ(PixelAt(2, 14), Red);
    ASSERT_EQ(PixelAt(12, 14), Blue);

    struct Case {
        char const* name;
        std::uint32_t vertexType;
        std::uint32_t texCoordType;
        std::int32_t texCoordOffset;
        std::int32_t stride;
    };
    Case const cases[] = {
        {"bytes", Format::TypeByte, Format::TypeByte, 2, 4},
        {"shorts", Format::TypeShort, Format::TypeShort, 4, 8},
        {"fixed point", Format::TypeFixed, Format::TypeFixed, 8, 16},
        {"byte positions, fixed-point coordinates, each array packed apart", Format::TypeByte, Format::TypeFixed, 16,
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        record.backdrop.tileSets = {Retyped(floats, c.vertexType, c.texCoordType, c.texCoordOffset, c.stride)};
        level = Load(record);
        Draw(*level);
        EXPECT_TRUE(Context().ReadPixels() == wanted);
    }
}

// Of a tile set wider than the screen, only the tiles that reach the layer's
// box on screen go through the GL.
TEST_F(LevelSceneTest, OnlyTheTilesThatReachTheScreenAreSentWithTheSameImage)
{
    LevelRecord record = Scene();
    std::vector<TileQuad> row;
    for (int i = 0; i < 30; ++i) {
        row.push_back(TileQuad{-600.0f + 60.0f * i, 0, -540.0f + 60.0f * i, 480});
    }
    record.layers.resize(1);
    record.backdrop.tileSets = {AssetWriter::MakeTileSet(1, 0, row)};
    SavingsFrames const frames = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(frames.plain == frames.saving);
    EXPECT_EQ(frames.plainQuads, 30u);
    // The screen shows the level from 60 to its edge at 480: the tiles from
    // 0 to 540 reach that or lie within a pixel of it.
    EXPECT_EQ(frames.savingQuads, 9u);
}

// Two texels: opaque red and half-transparent blue. A quad's coordinates pick
// one of them, whatever linear filtering does.
AssetWriter::TextureRecord RedAndGlassTexture()
{
    AssetWriter::TextureRecord texture;
    texture.width = 2;
    texture.height = 1;
    texture.levels = {{255, 0, 0, 255, 0, 0, 255, 128}};
    return texture;
}
TileQuad RedQuad(float x0, float y0, float x1, float y1) { return TileQuad{x0, y0, x1, y1, 0.25f, 0.5f, 0.25f, 0.5f}; }
TileQuad GlassQuad(float x0, float y0, float x1, float y1)
{
    return TileQuad{x0, y0, x1, y1, 0.75f, 0.5f, 0.75f, 0.5f};
}

TEST_F(LevelSceneTest, OpaqueTilesGoFirstUnblendedOnlyWhereNoTileAfterThemOverlapsDifferently)
{
    LevelRecord record = Scene();
    record.layers.resize(1);
    record.backdrop.textures = {RedAndGlassTexture()};
    // Glass under red on the left must stay under it; on the right, glass
    // over red stays over it when the red goes first.
    auto overlapping = AssetWriter::MakeTileSet(1, 0, {GlassQuad(0, 0, 300, 240), RedQuad(150, 0, 300, 240)});
    overlapping.blend = 1;
    auto apart = AssetWriter::MakeTileSet(1, 0, {RedQuad(300, 120, 480, 240), GlassQuad(300, 0, 480, 240)});
    apart.blend = 1;
    apart.depth = 1;
    record.backdrop.tileSets = {overlapping, apart};

    SavingsFrames const frames = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(frames.plain == frames.saving);
    m_Engine.GetRenderer()->SetSavingsEnabled(true);
    auto level = Load(record);
    auto const& sets = level->GetBackdrop()->GetTileSets();
    EXPECT_EQ(sets[0]->GetOpaqueQuadCount(), 0) << "the red tile would go under the glass";
    EXPECT_EQ(sets[1]->GetOpaqueQuadCount(), 1);
    Draw(*level);
    EXPECT_EQ(PixelAt(30, 5), Red);
    EXPECT_NE(PixelAt(45, 25), Red) << "the glass stays over the red";

    // Coordinates no texture has (huge, endless, not numbers) are looked at
    // within the texture's edges or not at all, and draw as before.
    float const huge = 1e30f, endless = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    auto odd = AssetWriter::MakeTileSet(1, 0, {TileQuad{0, 0, 150, 240, -huge, 0.5f, huge, 0.5f},
                                               TileQuad{150, 0, 300, 240, 0.25f, -endless, 0.25f, endless},
                                               TileQuad{300, 0, 480, 240, nan, 0.5f, nan, 0.5f}});
    odd.blend = 1;
    record.backdrop.tileSets = {odd};
    SavingsFrames const oddFrames = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(oddFrames.plain == oddFrames.saving);
}

// A blended tile leaves the pixels under its see-through texels as they
// were, so its layer is drawn only in the box its other texels reach. Drawn
// unblended, every texel is written and the whole layer is drawn.
TEST_F(LevelSceneTest, TheSeeThroughRowsOfABlendedTileAreLeftOutOfItsLayersBoxWithTheSameImage)
{
    LevelRecord record = Scene();
    // Two red rows under two see-through ones over the design layer's
    // 480 x 320, which the square screen shows 64 pixels wide.
    AssetWriter::TextureRecord hills;
    hills.width = 1;
    hills.height = 4;
    hills.levels = {{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0}};
    record.backdrop.textures = {hills};
    auto set = AssetWriter::MakeTileSet(2, 0, {TileQuad{0, 0, 480, 320}});
    set.blend = 1;
    record.backdrop.tileSets = {set};
    SavingsFrames const blended = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(blended.plain == blended.saving);
    EXPECT_NEAR(blended.plainPixels, 64.0 * 64.0 * 320.0 / 480.0, 0.01);
    // Filtering reads the red rows up to 5/8 of the height, give or take a
    // row of pixels.
    EXPECT_NEAR(blended.savingPixels, blended.plainPixels * 5.0 / 8.0, 64.0) << "the see-through rows were drawn";
    // The rows it reads only red from, up to 3/8, are drawn without blending.
    EXPECT_NEAR(blended.savingBlended, blended.plainPixels * 2.0 / 8.0, 128.0) << "the opaque rows were blended";

    // A tile drawn over another blends over it, opaque rows and all.
    record.backdrop.tileSets[0] = AssetWriter::MakeTileSet(2, 0, {TileQuad{0, 0, 480, 320}, TileQuad{0, 0, 480, 320}});
    record.backdrop.tileSets[0].blend = 1;
    SavingsFrames const twice = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(twice.plain == twice.saving);
    EXPECT_DOUBLE_EQ(twice.savingBlended, twice.savingPixels);

    record.backdrop.tileSets[0].blend = 0;
    SavingsFrames const unblended = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(unblended.plain == unblended.saving);
    EXPECT_DOUBLE_EQ(unblended.savingPixels, unblended.plainPixels);
}

TEST_F(LevelSceneTest, LayersHiddenBehindOpaqueTilesAreCutOrLeftOutWithTheSameImage)
{
    LevelRecord record = Scene();
    record.backdrop.textures.push_back(RedAndGlassTexture());
    record.backdrop.tileSets.pop_back();
    // A red floor over the bottom half of the screen on the unclipped top
    // layer hides half of the two layers below.
    auto floor = AssetWriter::MakeTileSet(3, 3, {RedQuad(-1000, -1000, 1000, 360)});
    floor.blend = 1;
    record.backdrop.tileSets.push_back(floor);
    SavingsFrames cut = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(cut.plain == cut.saving);
    EXPECT_LT(cut.savingPixels, cut.plainPixels * 0.8);

    // Raised over the whole screen it hides them whole; made see-through by
    // its layer's alpha it hides nothing, and neither does blended glass.
    record.backdrop.tileSets.back() = AssetWriter::MakeTileSet(3, 3, {RedQuad(-1000, -1000, 1000, 1000)});
    SavingsFrames const whole = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(whole.plain == whole.saving);
    EXPECT_DOUBLE_EQ(whole.savingPixels, 64.0 * 64.0) << "only the top layer drawn";
    SavingsFrames const faded =
        DrawWithAndWithoutSavings(record, [](App::LevelTask& level) { level.FindLayer(3)->SetAlpha(0.9f); });
    EXPECT_TRUE(faded.plain == faded.saving);
    // (Cut to its tiles' box, a layer counts whole pixels rather than its quads' area.)
    EXPECT_NEAR(faded.savingPixels, faded.plainPixels, 0.01);
    record.backdrop.tileSets.back() = AssetWriter::MakeTileSet(3, 3, {GlassQuad(-1000, -1000, 1000, 1000)});
    record.backdrop.tileSets.back().blend = 1;
    SavingsFrames const glass = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(glass.plain == glass.saving);
    EXPECT_NEAR(glass.savingPixels, glass.plainPixels, 0.01);

    // Hills: a tile over the whole screen whose lower two texel rows of four
    // are opaque covers with them. Linear filtering reads the third row above
    // 3/8 of its height, which is where the bottom half of the screen ends:
    // the glass now on the design layer, reaching higher, is drawn above it only.
    AssetWriter::TextureRecord hills;
    hills.width = 1;
    hills.height = 4;
    hills.levels = {{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}};
    record.backdrop.textures.push_back(hills);
    record.backdrop.tileSets.back() = AssetWriter::MakeTileSet(3, 4, {TileQuad{-1000, -1000, 1000, 2626.67f}});
    record.backdrop.tileSets.back().blend = 1;
    record.backdrop.tileSets[1] = AssetWriter::MakeTileSet(2, 3, {GlassQuad(0, 0, 480, 320)});
    record.backdrop.tileSets[1].blend = 1;
    SavingsFrames const banded = DrawWithAndWithoutSavings(record);
    EXPECT_TRUE(banded.plain == banded.saving);
    EXPECT_GT(banded.savingPixels, 64 * 64 + 64) << "the see-through rows hid the glass";
    EXPECT_LT(banded.savingPixels, banded.plainPixels - 64 * 16) << "the opaque rows hid nothing";
}
