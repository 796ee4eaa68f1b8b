/*
 * Checks App::Actor through what can be observed from outside: the change reports its setters
 * send, the pixels it draws, the sound source it starts and the state it saves and restores. The
 * tests spawn their actors from records into the fixture's level, then call the actor directly or
 * draw the scene and read back single pixels. The scene's plain colours identify the animation:
 * red is the default one, green is one a test switched to. Where a loop compares pixels, the actor
 * of each pass is hidden at the end so that it cannot show up in the next.
 */
#include "game/objects/Actor.h"

#include "game/level/LevelTask.h"

#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/Renderer.h"
#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include "SpriteScene.h"

#include "assetwriter/SoundWriter.h"
#include "audio/OpenALSoundManager.h"

#include <AL/al.h>

#include <algorithm>
#include <bit>
#include <cmath>

using App::Actor;
using TestSupport::Box;
namespace Flags = App::ChangeFlags;

namespace {

// Adds to the bit pattern, which for a positive float walks through its neighbours in order. Just
// above 16 a step is 2^-19, so 100 steps are about 0.00019; from 0.0f the same 100 steps reach
// only about 1.4e-43. Use it with non-negative values: a negative value would move away from zero
// with a positive step, and a small negative step from 0.0f gives NaN.
float UlpsAway(float value, int ulps) { return std::bit_cast<float>(std::bit_cast<std::int32_t>(value) + ulps); }

class ActorTest : public SpriteScene::Fixture {
protected:
    // A map passed here replaces the default one as a whole, so a test with its own properties
    // must name defaultAnimation again. The box sets position and half size: Box(8, 8, 24, 24)
    // gives an actor at (16, 16) with half size 8.
    std::shared_ptr<Actor> Spawn(b2AABB const& bounds, std::map<std::string, std::string> properties = {
                                                           {"defaultAnimation", "10"}})
    {
        return m_Level->Spawn<Actor>(Record(App::ObjectType::Actor, bounds, std::move(properties)));
    }
};

} // namespace

TEST_F(ActorTest, SettersStoreAndReportOnlyChangesBeyondTheAlmostEqualRule)
{
    auto actor = Spawn(Box(8, 8, 24, 24));
    auto reports = RecorderOf(*actor);
    // Initialisation reported the record's fields before any behaviour started.
    EXPECT_EQ(reports->reports, (std::vector<std::uint32_t>{Flags::Position, Flags::HalfSize}));
    // Without this the two initial reports would be counted as reports of the setters below.
    reports->reports.clear();

    // The calls up to the first check pass either the current value or one at most 100 float steps
    // from it, and none of them may report.
    actor->SetPosition(b2Vec2(UlpsAway(16.0f, 100), 16.0f));
    actor->SetAngle(UlpsAway(0.0f, 100));
    actor->SetHalfSize(b2Vec2(8.0f, UlpsAway(8.0f, -100)));
    actor->SetScale(b2Vec2(UlpsAway(1.0f, 50), 1.0f));
    actor->SetVisible(true);
    actor->SetZIndex(0);
    actor->SetPaused(false);
    // -0.0f equals 0.0f but differs in the sign bit, so a comparison of raw bit patterns alone
    // would see a large change here.
    actor->SetPositionAndAngle(b2Vec2(16.0f, 16.0f), -0.0f);
    EXPECT_TRUE(reports->reports.empty());
    EXPECT_EQ(actor->GetPosition(), b2Vec2(16.0f, 16.0f));

    // One step more than the 100 accepted above, so this is the smallest move that counts as a
    // change.
    actor->SetPosition(b2Vec2(UlpsAway(16.0f, 101), 16.0f));
    actor->SetAngle(0.5f);
    actor->SetHalfSize(b2Vec2(4.0f, 4.0f));
    actor->SetScale(b2Vec2(2.0f, 2.0f));
    actor->SetVisible(false);
    actor->SetZIndex(3);
    actor->SetPaused(true);
    actor->SetColour(1, 1, 1, 1);
    actor->SetColour(1, 1, 1, 1); // a colour is reported every time
    // The angle is already 0.5 and only the position differs, by the 101 steps from above. The
    // expected report still carries both flags, because this setter sends one combined report
    // instead of one for each field.
    actor->SetPositionAndAngle(b2Vec2(16.0f, 16.0f), 0.5f);
    EXPECT_EQ(reports->reports,
              (std::vector<std::uint32_t>{Flags::Position, Flags::Angle, Flags::HalfSize, Flags::Scale, Flags::Visible,
                                          Flags::ZIndex, Flags::Paused, Flags::Colour, Flags::Colour,
                                          Flags::Position | Flags::Angle}));
    EXPECT_TRUE(actor->IsPaused());
    EXPECT_EQ(actor->GetZIndex(), 3);
}

TEST_F(ActorTest, BoundsTurnWithTheActorAroundItsRoundedPosition)
{
    // Centre (0, 0) and half size 10 by 5, unequal so that a quarter turn visibly swaps the two
    // extents.
    auto actor = Spawn(Box(-10, -5, 10, 5));
    // The position rounds to (0, -1), the half going away from zero. With the turned half size of
    // 5 by 10 the bounds become -5..5 across and -1 - 10 = -11 to -1 + 10 = 9 upwards.
    actor->SetPositionAndAngle(b2Vec2(0.4f, -0.5f), b2_pi / 2.0f);
    b2AABB const bounds = actor->GetAABB();
    EXPECT_NEAR(bounds.lowerBound.x, -5.0f, 1e-4f);
    EXPECT_NEAR(bounds.lowerBound.y, -11.0f, 1e-4f);
    EXPECT_NEAR(bounds.upperBound.x, 5.0f, 1e-4f);
    EXPECT_NEAR(bounds.upperBound.y, 9.0f, 1e-4f);

    // The half size becomes 20 by 5 before the turn, so the 20 ends up on the y axis and the top
    // lies at -1 + 20 = 19. Scaling after the turn would widen x instead.
    actor->SetScale(b2Vec2(2.0f, 1.0f)); // scale stretches the unturned half size
    EXPECT_NEAR(actor->GetAABB().upperBound.y, 19.0f, 1e-4f);
}

TEST_F(ActorTest, DrawsItsFrameThroughTheCameraOnWholeScreenPixels)
{
    // The columns are the first and last red pixels of the drawn quad. Their outer neighbours must
    // keep the clear colour, which pins both edges to the exact pixel.
    struct Case {
        float zoom;
        float x;
        int firstColumn;
        int lastColumn;
    };
    // A quad three world units wide around x. At zoom 1, 10.3 draws at 10 and
    // 10.5 at 10.5; at zoom 2, 10.5 draws at 11.
    for (Case const c : {Case{1.0f, 10.3f, 8, 10}, Case{1.0f, 10.5f, 9, 11}, Case{2.0f, 10.5f, 19, 24},
                         Case{2.0f, 10.3f, 18, 23}}) {
        // At zoom 2, x = 10.3 is pixel 20.6, which rounds to 21 or 10.5 world units. The quad then
        // spans 9 to 12, which is pixels 18 up to 24, so columns 18 to 23 are red.
        UseZoom(c.zoom);
        auto actor = Spawn(Box(c.x - 1.5f, 2.0f, c.x + 1.5f, 5.0f));
        DrawScene();
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", x " << c.x);
        // 3.5 is the middle of the quad's height from 2 to 5, giving row 3 at zoom 1 and row 7 at
        // zoom 2, both well inside it.
        int const row = static_cast<int>(3.5f * c.zoom);
        EXPECT_EQ(PixelAt(c.firstColumn - 1, row), SpriteScene::Clear);
        EXPECT_EQ(PixelAt(c.firstColumn, row), SpriteScene::RedPixel);
        EXPECT_EQ(PixelAt(c.lastColumn, row), SpriteScene::RedPixel);
        EXPECT_EQ(PixelAt(c.lastColumn + 1, row), SpriteScene::Clear);
        actor->SetVisible(false);
    }
}

TEST_F(ActorTest, DrawsWithItsColourAlphaTimesTheLayerAlpha)
{
    auto actor = Spawn(Box(8, 8, 24, 24));
    actor->SetColour(1.0f, 1.0f, 1.0f, 0.8f);
    // Drawn alpha is the product 0.8 x 0.5 = 0.4, so neither value alone would give the expected
    // red.
    m_Level->Layer()->SetAlpha(0.5f);
    DrawScene();
    TestSupport::Pixel const drawn = PixelAt(16, 16);
    EXPECT_NEAR(drawn.r, 102, 1); // 255 x 0.4 over black
    EXPECT_EQ(drawn.g, 0);
}

// The scene's textures are opaque: at full alpha the same pixels come out
// without blending, and an unturned actor hides what lies below its quad.
TEST_F(ActorTest, AnOpaqueFrameAtFullAlphaDrawsUnblendedAndCoversItsQuadUnlessSeeThroughOrTurned)
{
    // The two results are separate because a turned quad can be drawn without blending and still
    // not count as cover: it does not fill the upright box around it.
    struct Case {
        float alpha;
        float angle;
        bool opaque;
        bool covers;
    };
    // 0.99 shows that anything short of full alpha needs blending, and 2.0 that a value above 1 is
    // treated as full.
    for (Case const c : {Case{1.0f, 0.0f, true, true}, Case{0.99f, 0.0f, false, false},
                         Case{1.0f, 0.3f, true, false}, Case{2.0f, 0.0f, true, true}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << ", angle " << c.angle);
        auto actor = Spawn(Box(8, 8, 24, 24));
        actor->SetColour(1.0f, 1.0f, 1.0f, c.alpha);
        actor->SetAngle(c.angle);
        DrawScene();
        // Reads the blend state the last draw left behind, so it has to come straight after
        // DrawScene and before other rendering.
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_FALSE, c.opaque);
        if (c.opaque) {
            EXPECT_EQ(PixelAt(16, 16), SpriteScene::RedPixel);
        }

        ZRenderer::PixelBox const screen{0, 0, 64, 64};
        ZRenderer::OpaqueCover cover;
        ZRenderer::InkArea ink;
        auto const& layer = m_Level->Layer();
        // Cover is collected between BeginRender and EndRender, as in a real draw, so that the
        // camera's transform for this layer is in effect. Both collectors are first told the
        // screen box they work in.
        m_Camera->BeginRender(*m_Engine.GetRenderer(), layer);
        cover.BeginDraws(screen);
        ink.BeginDraws(screen);
        layer->GetRenderLayer()->AddInkAndCover(m_Camera->GetViewAABB(layer), ink, cover);
        m_Camera->EndRender(*m_Engine.GetRenderer());
        EXPECT_EQ(cover.IsEmpty(), !c.covers);
        actor->SetVisible(false);
    }
}

// A layer drawn in strips draws every actor under each strip's scissor box:
// one whose quad, turned or not, cannot reach the box sends nothing.
TEST_F(ActorTest, UnderAScissorBoxOnlyTheActorsThatReachItAreDrawnWithTheSameImage)
{
    auto inside = Spawn(Box(4, 4, 20, 20));
    auto outside = Spawn(Box(40, 4, 56, 20));
    auto turned = Spawn(Box(40, 30, 56, 46));
    // Turned by 0.3 the quad reaches 8 x (cos 0.3 + sin 0.3), about 10, from its centre at x = 48.
    // Its left edge near 38 still misses the box, which ends at 32.
    turned->SetAngle(0.3f);
    ZRenderer::Renderer& renderer = *m_Engine.GetRenderer();
    glScissor(0, 0, 32, 64);
    renderer.SetScissorEnabled(true);
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::uint64_t> draws;
    // The pass without savings comes first and serves as the reference image. The second may leave
    // out draws but must not change a pixel.
    for (bool savings : {false, true}) {
        renderer.SetSavingsEnabled(savings);
        renderer.ResetStats();
        renderer.SetStatsEnabled(true);
        DrawScene();
        renderer.SetStatsEnabled(false);
        frames.push_back(Context().ReadPixels());
        draws.push_back(renderer.GetStats().drawCalls);
    }
    renderer.SetScissorEnabled(false);
    // Compared as a plain bool so that a mismatch does not print two whole frames.
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_EQ(PixelAt(12, 12), SpriteScene::RedPixel);
    // One call for each of the three actors without savings; with them only the one at x 4 to 20
    // is left.
    EXPECT_EQ(draws[0], 3u);
    EXPECT_EQ(draws[1], 1u);
}

TEST_F(ActorTest, WithoutItsDefaultAnimationAnActorDrawsNothingButStillUpdates)
{
    // The animation set has no 99, so the actor comes up without a current animation instead of
    // failing to spawn.
    auto actor = Spawn(Box(8, 8, 24, 24), {{"defaultAnimation", "99"}});
    EXPECT_EQ(actor->GetCurrentAnimation(), nullptr);
    m_Level->Level().StartPendingObjects();
    actor->EarlyUpdate(Frame(0.016f));
    DrawScene();
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::Clear);

    // The missing default is no lasting state: once an animation is set, the same actor draws.
    EXPECT_NE(actor->SetCurrentAnimation("shown", "green"), nullptr);
    DrawScene();
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::GreenPixel);
}

TEST_F(ActorTest, AKeyNamesOneInstanceForTheActorsLife)
{
    auto actor = Spawn(Box(0, 0, 8, 8));
    auto walk = actor->GetAnimationInstance("walk", SpriteScene::Red);
    ASSERT_NE(walk, nullptr);
    // The key is already bound to the red animation, so asking for another one under it throws,
    // whether that is given by id or, on the next line, by name.
    EXPECT_THROW(actor->GetAnimationInstance("walk", SpriteScene::Green), ZUtil::InvalidOperationException);
    EXPECT_THROW(actor->GetAnimationInstance("walk", "green"), ZUtil::InvalidOperationException);
    // The name resolves to the same animation as the id used first, so the existing instance comes
    // back and no second one is made.
    EXPECT_EQ(actor->GetAnimationInstance("walk", "red"), walk);
    EXPECT_THROW(actor->GetAnimationInstance("", "red"), ZUtil::ArgumentException);
    // An animation the set lacks gives nothing and leaves the key free.
    EXPECT_EQ(actor->GetAnimationInstance("run", "missing"), nullptr);
    EXPECT_NE(actor->GetAnimationInstance("run", "green"), nullptr);
}

TEST_F(ActorTest, APausedActorAnimatesOnlyWhenItAnimatesWhilePaused)
{
    for (bool const animateWhilePaused : {false, true}) {
        auto actor = Spawn(Box(0, 0, 8, 8), {{"defaultAnimation", "12"},
                                             {"animateWhilePaused", animateWhilePaused ? "1" : "0"}});
        // The frames of this animation have different textures, so the texture id tells whether
        // playback has moved on.
        std::uint32_t const firstTexture = actor->GetCurrentAnimation()->GetCurrentFrame().texture;
        actor->SetPaused(true);
        actor->EarlyUpdate(Frame(0.15f)); // past the first frame of "blink"
        bool const moved = actor->GetCurrentAnimation()->GetCurrentFrame().texture != firstTexture;
        EXPECT_EQ(moved, animateWhilePaused) << "animateWhilePaused " << animateWhilePaused;
    }
}

TEST_F(ActorTest, ARandomizedAnimationStartsAtARandomSpeedAndTimeDrawnFromTheLevel)
{
    struct Playback {
        float speed;
        float time;
    };
    // Spawns an actor and reads speed and start time out of what its animation saves. Each call
    // uses its own SaveState, so no value of an earlier actor can be picked up.
    auto playbackOf = [&](std::map<std::string, std::string> properties) {
        properties["defaultAnimation"] = "12";
        App::SaveState state;
        App::SaveStateScope scope(&state, App::SaveState::RootScope);
        Spawn(Box(0, 0, 8, 8), properties)->GetCurrentAnimation()->SaveState(scope);
        return Playback{scope.Get<float>(ZUtil::Keys::sped), scope.Get<float>(ZUtil::Keys::time)};
    };

    // Without randomizeAnimation playback starts at normal speed from the beginning, which is the
    // baseline for the ranges below.
    Playback const plain = playbackOf({});
    EXPECT_EQ(plain.speed, 1.0f);
    EXPECT_EQ(plain.time, 0.0f);
    std::vector<float> times;
    for (int i = 0; i < 4; ++i) {
        Playback const random = playbackOf({{"randomizeAnimation", "1"}});
        EXPECT_GE(random.speed, 0.5f);
        EXPECT_LT(random.speed, 1.5f);
        EXPECT_GE(random.time, 0.0f);
        EXPECT_LT(random.time, 0.2f); // the end time of "blink"
        times.push_back(random.time);
    }
    // One engine for the level: every actor draws new numbers.
    std::sort(times.begin(), times.end());
    // std::unique removes only neighbouring duplicates, hence the sort. It returns the end
    // iterator exactly when no two times were equal.
    EXPECT_EQ(std::unique(times.begin(), times.end()), times.end());
}

TEST_F(ActorTest, RestoreBringsBackFieldsAndAnimationSilentlyAndMovesTheRenderNode)
{
    auto actor = Spawn(Box(8, 8, 24, 24));
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    actor->SaveState(scope);

    // Drawing before the move gives the render node its first place, so the next draw has to
    // relocate it.
    DrawScene();
    actor->SetPosition(b2Vec2(48.0f, 48.0f));
    actor->SetZIndex(5);
    // A second key, so the red instance stays cached under defaultAnimation and the restore can
    // switch back to it.
    actor->SetCurrentAnimation("other", "green");
    DrawScene(); // a move redraws where the actor went
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::Clear);
    EXPECT_EQ(PixelAt(48, 48), SpriteScene::GreenPixel);
    auto reports = RecorderOf(*actor);
    // Drops the reports of the setters above; whatever is recorded afterwards comes from the
    // restore.
    reports->reports.clear();
    actor->RestoreState(scope);

    EXPECT_TRUE(reports->reports.empty());
    EXPECT_EQ(actor->GetPosition(), b2Vec2(16.0f, 16.0f));
    EXPECT_EQ(actor->GetZIndex(), 0);
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("defaultAnimation", SpriteScene::Red));
    DrawScene();
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::RedPixel);
    EXPECT_EQ(PixelAt(48, 48), SpriteScene::Clear);

    // Culled by its node's bounds: drawn only if the node came back with the actor.
    actor->SetPosition(b2Vec2(1000.0f, 1000.0f));
    // This draw takes the node far off the screen. If the restore moved only the actor's fields,
    // the node would stay there and the last draw would show nothing.
    DrawScene();
    actor->RestoreState(scope);
    DrawScene();
    EXPECT_EQ(PixelAt(16, 16), SpriteScene::RedPixel);
}

TEST_F(ActorTest, RestoringAnActorWithoutACurrentAnimationOrWithAnUnknownOneIsHandled)
{
    auto actor = Spawn(Box(8, 8, 24, 24));
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    // Having no current animation is a state of its own, which the save has to record and the
    // restore has to bring back.
    actor->SetCurrentAnimation(nullptr);
    actor->SaveState(scope);
    actor->SetCurrentAnimation("late", "green"); // cached after the save: keeps its state
    actor->RestoreState(scope);
    EXPECT_EQ(actor->GetCurrentAnimation(), nullptr);

    // A saved key the actor has no animation for: the restore goes on and
    // the actor keeps what it plays.
    auto const playing = actor->SetCurrentAnimation("late", "green");
    // Overwrites two saved entries in place. The changed position shows that the other fields are
    // still restored although the animation key is unknown.
    scope.Set<std::string>(ZUtil::Keys::cAIN, "never");
    scope.Set<b2Vec2>(ZUtil::Keys::pos, b2Vec2(40.0f, 40.0f));
    ASSERT_NO_THROW(actor->RestoreState(scope));
    EXPECT_EQ(actor->GetCurrentAnimation(), playing);
    EXPECT_EQ(actor->GetPosition(), b2Vec2(40.0f, 40.0f));
}

TEST_F(ActorTest, FindObjectOfAKindDoesNotLookPastAFirstMatchOfAnotherKind)
{
    auto actor = Spawn(Box(0, 0, 8, 8));
    App::LevelTask& level = m_Level->Level();
    // The id exists in both of these lookups but belongs to an object of the other type, so the
    // result is null and not a wrongly cast pointer.
    EXPECT_EQ(level.FindObject<Actor>(m_Camera->GetId()), nullptr);
    EXPECT_EQ(level.FindObject<App::Camera>(actor->GetId()), nullptr);
    EXPECT_EQ(level.FindObject<Actor>(actor->GetId()), actor);
}

TEST_F(ActorTest, PlaySoundPlaysKnownSamplesAtTheObjectUnlessItsSoundIsMuted)
{
    AssetWriter::WriteSoundFile(m_Bundle.File("long.wav"), AssetWriter::SoundFormat::Wav, 1, 8000, 16000);
    // The concrete manager is needed to reach the OpenAL source behind each voice.
    auto* sounds = dynamic_cast<ZAudio::OpenALSoundManager*>(m_Engine.GetSoundManager());
    ASSERT_NE(sounds, nullptr);
    sounds->LoadSample("long", m_Bundle.File("long.wav"));
    auto voiceState = [&](std::size_t voice) {
        ALint state = 0;
        alGetSourcei(sounds->GetVoice(voice), AL_SOURCE_STATE, &state);
        return state;
    };

    auto actor = Spawn(Box(8, 8, 24, 24));
    // An unknown sample must be passed over without taking a voice, and so must a known one while
    // the object is muted. That is why voice 0 is still free for the audible call below.
    actor->PlaySound("missing", 1.0f, 1.0f);
    actor->SetSoundMuted(true);
    actor->PlaySound("long", 1.0f, 1.0f);
    EXPECT_NE(voiceState(0), AL_PLAYING);

    actor->SetSoundMuted(false);
    actor->PlaySound("long", 1.5f, 1.0f);
    ASSERT_EQ(voiceState(0), AL_PLAYING);
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f, pitch = 0.0f;
    alGetSource3f(sounds->GetVoice(0), AL_POSITION, &x, &y, &z);
    alGetSourcef(sounds->GetVoice(0), AL_PITCH, &pitch);
    EXPECT_EQ(b2Vec2(x, y), b2Vec2(16.0f, 16.0f));
    // The requested pitch is multiplied by the level's speed, so sounds follow the level when it
    // runs slower or faster.
    EXPECT_FLOAT_EQ(pitch, 1.5f * m_Level->Level().GetSpeed());
}
