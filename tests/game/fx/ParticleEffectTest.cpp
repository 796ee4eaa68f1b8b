/*
 * Runs particle effects in a small level and checks emission, bursts, ageing, geometry, saving and
 * blending. A test builds an effect from text properties plus one behaviour record per particle
 * kind, starts it, calls Frame or Explode, and reads back the particle pool, the vertices or a
 * pixel. Every kind starts from Steady, which takes chance out so that ages and positions can be
 * worked out by hand. Where emitting is 0, particles come from Explode alone.
 */
#include "support/FxLevelTest.h"

#include "assetwriter/AnimationSetWriter.h"
#include "engine/renderer/Renderer.h"
#include "game/fx/ParticleEffect.h"
#include "util/SaveState.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace FxTests;
using App::ParticleEffect;

namespace {

constexpr std::uint64_t EffectClass = 20;
// A clip id as text; it has to match a clip saved by the fixture.
constexpr char const* Spark = "5";

// Kinds that neither fade nor wobble, so a test can predict where and how a
// particle is drawn: straight along +x at `speed`, living `lifetime` seconds.
Props Steady(float speed = 0.0f, float lifetime = 100.0f)
{
    // Equal limits and zero deviations leave nothing to chance, and the fade limits 0 and 1 keep
    // alpha at full strength for the whole life. The default lifetime of 100 s far outlasts the
    // tests, so a particle that vanishes did so for another reason.
    return {{"animation", Spark},       {"velocityMean", std::to_string(speed)},
            {"velocityStddev", "0"},    {"lifetimeMean", std::to_string(lifetime)},
            {"lifetimeStddev", "0"},    {"thetaMin", "0"},
            {"thetaMax", "0"},          {"startAngleMin", "0"},
            {"startAngleMax", "0"},     {"angularVelocityMin", "0"},
            {"angularVelocityMax", "0"}, {"fadeinEnd", "0"},
            {"fadeoutStart", "1"}};
}

// Entries in extra win over those in base. The base is taken by value, so the caller's map stays
// as it was.
Props With(Props base, Props const& extra)
{
    for (auto const& [key, value] : extra) {
        base[key] = value;
    }
    return base;
}

// A null definition marks a free slot, so the size of the pool says nothing about how many
// particles live.
int LiveCount(ParticleEffect const& effect)
{
    int live = 0;
    for (App::Particle const& particle : effect.GetParticles()) {
        live += particle.definition != nullptr ? 1 : 0;
    }
    return live;
}

// Effects of template 20, whose animation set holds a white texture, the
// one-frame clip 5 and the two-frame clip 6.
class ParticleEffectTest : public FxLevelTest {
protected:
    ParticleEffectTest()
    {
        AssetWriter::TextureRecord white;
        white.width = 4;
        white.height = 4;
        white.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 4, 4, {255, 255, 255, 255}));
        AssetWriter::AnimationSetRecord set;
        set.textures = {white};
        // Clip 6 lasts a second: two frames of half a second, told apart by
        // the first texture coordinate (0, then 0.5).
        App::AnimationFrame second = AssetWriter::FullFrame(0, 5);
        // This coordinate becomes the first vertex's u, which the animation test reads to tell the
        // frames apart.
        second.texCoords[0] = 0.5f;
        set.clips = {AssetWriter::AnimationClipRecord{5, "spark", 10, {AssetWriter::FullFrame(0, 1)}, {}},
                     AssetWriter::AnimationClipRecord{6, "flicker", 10, {AssetWriter::FullFrame(0, 5), second}, {}}};
        // Records built by Effect carry the same class id, which ties them to this set.
        AssetWriter::SaveAnimationSet(BundlePath(), EffectClass, set);
    }

    // Kinds keep their order, so definition k belongs to kinds[k]. The effect has been started by
    // the time it is returned, and the default box spans 90 to 110 on both axes.
    std::shared_ptr<ParticleEffect> Effect(Props const& properties, std::vector<Props> const& kinds,
                                           b2AABB const& box = Around({100, 100}, 20, 20), float angle = 0.0f)
    {
        std::vector<BehaviourRecord> behaviours;
        for (Props const& kind : kinds) {
            behaviours.push_back(BehaviourRecord{1, "ParticleDefSettings", kind});
        }
        ObjectRecord record = Record(App::ObjectType::ParticleEffect, box, properties, behaviours);
        record.classId = EffectClass;
        record.angle = angle;
        auto effect = Spawn<ParticleEffect>(record);
        Level().StartPendingObjects();
        return effect;
    }
};

void ExpectNear(b2Vec2 const& actual, b2Vec2 const& expected, char const* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

// A quad takes four vertices, so indices 0 to 3 are the first particle's. An index past the end
// throws instead of reading stray memory.
b2Vec2 VertexAt(ParticleEffect const& effect, int index)
{
    App::ParticleVertex const& v = effect.GetVertices().at(static_cast<std::size_t>(index));
    return b2Vec2(v.x, v.y);
}

} // namespace

TEST_F(ParticleEffectTest, EmitsAtItsRateFromTheFirstUpdateOn)
{
    // A particle is due every ten updates: at 1, 11, 21, 31, 41 and 51, which makes six after 60.
    auto effect = Effect({}, {Steady()});
    std::vector<int> counts;
    for (int update = 1; update <= 60; ++update) {
        Frame();
        counts.push_back(LiveCount(*effect));
    }
    EXPECT_EQ(counts[0], 1) << "the first update with time owes a particle at once";
    EXPECT_EQ(counts[9], 1);
    EXPECT_EQ(counts[10], 2) << "the next one a tenth of a second later";
    EXPECT_EQ(counts[59], 6);
    EXPECT_EQ(effect->GetQuadCount(), 6u);
}

TEST_F(ParticleEffectTest, InitialTimeIsOwedAtTheFirstUpdateWithParticlesAgedInTurn)
{
    // The first frame's time is added to the initial second, so a little over 1 s is owed. At one
    // particle per 1/6 s that covers offsets 0 to 6/6, seven particles, the first being the
    // oldest.
    auto effect = Effect({{"initialTime", "1.0"}}, {Steady(0.0f, 100.0f)});
    Frame();
    ASSERT_EQ(LiveCount(*effect), 7);
    float const owed = 1.0f + FrameTime;
    for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(effect->GetParticles()[static_cast<std::size_t>(k)].age, owed - k / 6.0f, 1e-4f) << k;
    }
    // The ages are about 1.02, 0.85, 0.68, 0.52, 0.35, 0.18 and 0.02 s, and only the last three
    // are below 0.5.
    auto brief = Effect({{"initialTime", "1.0"}}, {Steady(0.0f, 0.5f)});
    Frame();
    EXPECT_EQ(LiveCount(*brief), 3) << "those already past their lifetime die at once";
}

TEST_F(ParticleEffectTest, FullPoolDropsOwedParticlesAndCarriesLessThanOneInterval)
{
    // At 100 a second the interval is 0.01 s, shorter than a frame, so the pool of 10 soon fills.
    auto effect = Effect({{"maxParticles", "10"}, {"particlesPerSecond", "100"}}, {Steady()});
    for (int update = 0; update < 30; ++update) {
        Frame();
        EXPECT_LE(LiveCount(*effect), 10);
        if (LiveCount(*effect) == 10) {
            // Emission that finds no free slot is dropped, not saved up; otherwise the debt would
            // grow and come out as a burst once slots free up. The extra 1e-6 allows for rounding.
            EXPECT_GE(effect->GetEmissionAccumulator(), -0.01f - 1e-6f);
            EXPECT_LE(effect->GetEmissionAccumulator(), 0.0f);
        }
    }
    EXPECT_EQ(effect->GetQuadCount(), 10u);
}

TEST_F(ParticleEffectTest, ExplodeGivesEachKindItsMinimumFirstThenPicksByPriority)
{
    Props const noEmission{{"emitting", "0"}};
    // The minimums take 3 + 2 of the 10. The other five are picked by priority, and as the first
    // kind has 0 they all go to the second, which ends with 7.
    auto effect = Effect(noEmission, {With(Steady(), {{"explosionMinSpawn", "3"}, {"spawnPriority", "0"}}),
                                      With(Steady(), {{"explosionMinSpawn", "2"}})});
    effect->Explode(10);
    auto const& particles = effect->GetParticles();
    App::ParticleDef const* first = effect->GetDefinitions().GetDef(0);
    App::ParticleDef const* second = effect->GetDefinitions().GetDef(1);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(particles[k].definition, k < 3 ? first : second) << k;
    }
    EXPECT_EQ(LiveCount(*effect), 10);
    EXPECT_EQ(effect->GetQuadCount(), 10u);

    // A count of 0 asks for the effect's own explosion size, and without that property the
    // capacity of 30 is used.
    auto sized = Effect(With(noEmission, {{"maxParticles", "30"}}), {Steady()});
    sized->Explode(0);
    EXPECT_EQ(LiveCount(*sized), 30) << "the explosion size defaults to the capacity";
    auto small = Effect(With(noEmission, {{"explosionSize", "4"}}), {Steady()});
    small->Explode(0);
    EXPECT_EQ(LiveCount(*small), 4);
}

TEST_F(ParticleEffectTest, BurstIntoAFullPoolSpawnsNothing)
{
    auto effect = Effect({{"emitting", "0"}, {"maxParticles", "5"}}, {Steady(10.0f)});
    effect->Explode(5);
    // This frame gives the particles an age, so a slot overwritten by the second burst would show
    // up as younger.
    Frame();
    std::vector<App::Particle> const before = effect->GetParticles();
    effect->Explode(3);
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(effect->GetParticles()[k].age, before[k].age);
        EXPECT_EQ(effect->GetParticles()[k].start, before[k].start);
    }
}

TEST_F(ParticleEffectTest, PausedObjectOrLayerFreezesParticlesAndEmission)
{
    auto effect = Effect({}, {Steady(30.0f)});
    Frame();
    Frame();
    float const age = effect->GetParticles()[0].age;
    float const owed = effect->GetEmissionAccumulator();
    b2Vec2 const vertex = VertexAt(*effect, 0);
    // The object's pause and the layer's are tried one at a time for a frame each, as either must
    // be enough on its own. At speed 30 a running particle would visibly move in that time.
    effect->SetPaused(true);
    Frame();
    effect->SetPaused(false);
    Layer()->PushPaused(true);
    Frame();
    EXPECT_EQ(effect->GetParticles()[0].age, age);
    EXPECT_EQ(effect->GetEmissionAccumulator(), owed);
    EXPECT_EQ(VertexAt(*effect, 0), vertex);
    // The layer's pauses are pushed and popped, so this pop must match the push above for time to
    // run again.
    Layer()->PopPaused();
    Frame();
    EXPECT_GT(effect->GetParticles()[0].age, age);
}

TEST_F(ParticleEffectTest, WaitingParticleIsDrawnOffScreenUntilItsStartTime)
{
    auto effect = Effect({{"emitting", "0"}}, {With(Steady(), {{"startTime", "0.5"}})});
    effect->Explode(1);
    EXPECT_EQ(effect->GetQuadCount(), 1u) << "counted while it waits";
    ExpectNear(VertexAt(*effect, 0), b2Vec2(-9999, -9999));
    for (int frame = 0; frame < 31; ++frame) {
        // 1/64 s is exact in binary, so 32 steps add up to exactly 0.5 and the particle appears on
        // the very frame its start time is reached.
        Frame(1, 1.0f / 64.0f); // 0.484 s
    }
    ExpectNear(VertexAt(*effect, 3), b2Vec2(-9999, -9999), "still waiting");
    Frame(1, 1.0f / 64.0f); // 0.5 s
    ExpectNear(VertexAt(*effect, 0), b2Vec2(100 - 8, 100 + 8), "at the emitter's centre");
}

TEST_F(ParticleEffectTest, BoundedParticleDiesOnceItLeavesTheBoxButSurvivesOnItsEdge)
{
    // From the box's centre at 64 units per second: 10 units, the half width, in 10 frames of 1/64 s.
    auto effect = Effect({{"emitting", "0"}}, {With(Steady(64.0f), {{"bounded", "1"}})});
    effect->Explode(1);
    for (int frame = 0; frame < 10; ++frame) {
        Frame(1, 1.0f / 64.0f);
    }
    EXPECT_EQ(LiveCount(*effect), 1) << "on the edge";
    // After ten frames x is exactly 110, which still counts as inside; this frame takes it to 111.
    // Steps of one whole unit keep rounding from deciding the edge case.
    Frame(1, 1.0f / 64.0f);
    EXPECT_EQ(LiveCount(*effect), 0);
    EXPECT_EQ(effect->GetQuadCount(), 0u);
}

TEST_F(ParticleEffectTest, KindWithoutAnimationDiesAtItsFirstUpdate)
{
    // The set has no clip 99, so the kind gets no animation. No Frame is needed, because Explode
    // itself brings the new particles up to date and writes their quads.
    auto effect = Effect({{"emitting", "0"}}, {With(Steady(), {{"animation", "99"}})});
    effect->Explode(3);
    EXPECT_EQ(LiveCount(*effect), 0);
    EXPECT_EQ(effect->GetQuadCount(), 0u);
}

TEST_F(ParticleEffectTest, QuadCornersFollowTheFrameAlongTheParticlesAxes)
{
    // At angle 0 sizeX runs along y and sizeY along x, so the corners lie at 100 -+ 5 across and
    // 100 +- 10 up. The uneven size would reveal swapped axes.
    Props const sized = With(Steady(), {{"sizeX", "20"}, {"sizeY", "10"}});
    auto effect = Effect({{"emitting", "0"}}, {sized});
    effect->Explode(1);
    // hx 10, hy 5 at angle 0: vertex k is P + (-+hy, +-hx).
    ExpectNear(VertexAt(*effect, 0), b2Vec2(95, 110));
    ExpectNear(VertexAt(*effect, 1), b2Vec2(95, 90));
    ExpectNear(VertexAt(*effect, 2), b2Vec2(105, 110));
    ExpectNear(VertexAt(*effect, 3), b2Vec2(105, 90));
    EXPECT_EQ(effect->GetVertices()[0].u, 0.0f);
    EXPECT_EQ(effect->GetVertices()[1].u, 1.0f) << "the frame's coordinate pairs in vertex order";
    EXPECT_EQ(effect->GetVertices()[2].v, 1.0f);
    b2AABB const bounds = effect->GetBounds();
    EXPECT_LE(bounds.lowerBound.y, 90.0f);
    EXPECT_GE(bounds.upperBound.y, 110.0f) << "the node's bounds hold every quad";
}

TEST_F(ParticleEffectTest, AlphaRisesUntilTheFadeInEndsAndFallsFromTheFadeOutStart)
{
    struct Case {
        char const* fadeInEnd;
        char const* fadeOutStart;
        float age; // of a one-second life
        float alpha;
    };
    // With a peak of 0.8, age 0.25 of a fade-in ending at 0.5 gives 0.4, and age 0.9 gives 0.8 x
    // 0.1 / 0.5 = 0.16. Limits of 0.2 and 0.6 leave a plateau between them; at 0.7 it is 0.8 x 0.3
    // / 0.4 = 0.6.
    Case const cases[] = {
        {"0.5", "0.5", 0.0f, 0.0f},  {"0.5", "0.5", 0.25f, 0.4f}, {"0.5", "0.5", 0.5f, 0.8f},
        {"0.5", "0.5", 0.9f, 0.16f}, {"0.2", "0.6", 0.1f, 0.4f},  {"0.2", "0.6", 0.4f, 0.8f},
        {"0.2", "0.6", 0.7f, 0.6f},
    };
    for (Case const& c : cases) {
        auto effect = Effect({{"emitting", "0"}}, {With(Steady(0.0f, 1.0f), {{"alpha", "0.8"},
                                                                            {"fadeinEnd", c.fadeInEnd},
                                                                            {"fadeoutStart", c.fadeOutStart}})});
        effect->Explode(1);
        // Age 0 is read straight after the burst, without a frame.
        if (c.age > 0.0f) {
            Frame(1, c.age);
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(effect->GetVertices()[static_cast<std::size_t>(k)].a, c.alpha, 1e-4f)
                << c.fadeInEnd << "/" << c.fadeOutStart << " at " << c.age;
        }
    }
}

TEST_F(ParticleEffectTest, AnimationPlaysItsScaleOfCyclesPerLifeFromTheParticlesPhase)
{
    // Phase 0.25 + 2 x life fraction, wrapped: the second frame shows for phases 0.5..1.
    struct Case {
        float age;
        float firstU;
    };
    // The phases are 0.25, 0.5, 0.85, 1.0 wrapped to 0, and 1.65 wrapped to 0.65, so the frames
    // shown are first, second, second, first, second.
    for (Case const c : {Case{0.0f, 0.0f}, Case{0.125f, 0.5f}, Case{0.3f, 0.5f}, Case{0.375f, 0.0f}, Case{0.7f, 0.5f}}) {
        auto effect = Effect({{"emitting", "0"}}, {With(Steady(0.0f, 1.0f), {{"animation", "6"},
                                                                            {"animationScale", "2"},
                                                                            {"animationStartMin", "0.25"},
                                                                            {"animationStartMax", "0.25"}})});
        effect->Explode(1);
        if (c.age > 0.0f) {
            Frame(1, c.age);
        }
        EXPECT_EQ(effect->GetVertices()[0].u, c.firstU) << c.age;
    }
}

TEST_F(ParticleEffectTest, ScaleAllGrowsParticlesAndTheirSpeedButNotTheBox)
{
    // Speed goes from 10 to 20 and size from 16 to 32, while the box still spans 90 to 110.
    auto effect = Effect({{"emitting", "0"}, {"scaleAll", "2"}}, {Steady(10.0f)});
    b2AABB const box = effect->GetBox();
    ExpectNear(box.lowerBound, b2Vec2(90, 90));
    ExpectNear(box.upperBound, b2Vec2(110, 110));
    effect->Explode(1);
    App::Particle const& particle = effect->GetParticles()[0];
    ExpectNear(particle.velocity, b2Vec2(20, 0));
    ExpectNear(VertexAt(*effect, 0), b2Vec2(100 - 16, 100 + 16), "a 16 unit kind drawn 32 wide");
}

TEST_F(ParticleEffectTest, RotatedEmitterTurnsStartOffsetsVelocitiesAndAngles)
{
    // The record gives the unturned size, 40 by 20. The start lies half the width, 20, from the
    // centre, and the quarter turn carries it from the right to straight above.
    auto effect = Effect({{"emitting", "0"}}, {With(Steady(10.0f), {{"offsetX", "1"}})}, Around({100, 100}, 40, 20), 90.0f);
    effect->Explode(1);
    App::Particle const& particle = effect->GetParticles()[0];
    ExpectNear(particle.velocity, b2Vec2(0, 10));
    EXPECT_NEAR(particle.angle, 90.0f, 1e-3f);
    // The turned box spans 20 by 40; the right edge's middle becomes the top middle.
    ExpectNear(particle.start, b2Vec2(100, 120));
}

TEST_F(ParticleEffectTest, TranslateMovesLiveParticlesButNotTheEmitter)
{
    auto effect = Effect({{"emitting", "0"}}, {Steady()});
    effect->Explode(2);
    // Shifts the particles' starts and rewrites the vertices at once, with no frame in between.
    effect->Translate(b2Vec2(5, -3));
    ExpectNear(effect->GetParticles()[1].start, b2Vec2(105, 97));
    ExpectNear(VertexAt(*effect, 0), b2Vec2(105 - 8, 97 + 8));
    EXPECT_EQ(effect->GetPosition(), b2Vec2(100, 100));
}

TEST_F(ParticleEffectTest, RestoreBringsBackTheEmitterAndKeepsLiveParticles)
{
    auto effect = Effect({{"emitting", "0"}}, {Steady()});
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    effect->SaveState(scope);
    effect->SetPosition(b2Vec2(300, 300));
    effect->SetScale(b2Vec2(3, 3));
    effect->SetVisible(false);
    // These particles are born after the save, at the moved and scaled emitter. Restoring resets
    // position, scale, visibility and box but leaves the pool alone, so both survive.
    effect->Explode(2);
    effect->RestoreState(scope);
    EXPECT_EQ(effect->GetPosition(), b2Vec2(100, 100));
    EXPECT_EQ(effect->GetScale(), b2Vec2(1, 1));
    EXPECT_TRUE(effect->IsVisible());
    ExpectNear(effect->GetBox().lowerBound, b2Vec2(90, 90));
    EXPECT_EQ(LiveCount(*effect), 2);
}

namespace {

// Draws one opaque-white particle of alpha 0.5 and 32 units over a cleared
// grey framebuffer, one world unit per pixel.
class ParticleDrawTest : public ParticleEffectTest {
protected:
    // The quad spans 16 to 48 on both axes, so the sampled pixel at (32, 32) is well inside it.
    // Any particle is spawned before the clear and drawn after it.
    TestSupport::Pixel DrawOverGrey(Props const& properties, bool visible = true)
    {
        auto effect = Effect(With(properties, {{"emitting", "0"}}),
                             {With(Steady(), {{"alpha", "0.5"}, {"sizeX", "32"}, {"sizeY", "32"}})},
                             Around({32, 32}, 8, 8));
        effect->Explode(1);
        // Hidden only after the burst, so a quad exists and visibility alone decides whether it is
        // drawn.
        effect->SetVisible(visible);
        UsePixelProjection();
        glClearColor(0.4f, 0.4f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        effect->Render(*m_Engine.GetRenderer());
        return PixelAt(32, 32);
    }
};

} // namespace

TEST_F(ParticleDrawTest, AdditiveEffectsAddTheirColourToTheFramebuffer)
{
    // 255 x 0.9 is 229.5; the grey underneath is kept in full.
    EXPECT_NEAR(DrawOverGrey({{"additive", "1"}}).r, 230, 2) << "0.4 + 0.5";
}

TEST_F(ParticleDrawTest, OrdinaryEffectsBlendByAlpha)
{
    // 255 x 0.7 is 178.5; the grey is halved before the white is added.
    EXPECT_NEAR(DrawOverGrey({}).r, 179, 2) << "0.4 x 0.5 + 0.5";
}

TEST_F(ParticleDrawTest, InvisibleEffectDrawsNothing)
{
    // The untouched grey is 255 x 0.4 = 102. Additive blending is used because a stray draw would
    // lift it to about 230.
    EXPECT_NEAR(DrawOverGrey({{"additive", "1"}}, false).r, 102, 2);
}
