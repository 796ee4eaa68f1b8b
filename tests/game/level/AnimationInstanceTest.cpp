/*
 * Tests the playback of an animation clip: how time moves on each update, what happens at either
 * end, and what a saved state brings back. The clips are written with the asset writer and read
 * back through the real loader, so frames and lengths come out of clip data. Much of an instance's
 * state has no getter, so the tests look at it through Observe, which saves the instance into a
 * fresh state and reads the values from there. SetReverse uses the opposite way, restoring a
 * snapshot, to set a direction.
 */
#include "assetwriter/AnimationSetWriter.h"
#include "game/level/AnimationInstance.h"
#include "support/AssetFiles.h"
#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <variant>

using App::AnimationInstance;
using App::SaveState;
using App::SaveStateScope;
namespace Keys = ZUtil::Keys;

namespace {

// Reads a clip of ten frames of one tick each at 10 ticks per second: one
// second long, frame k shown from k/10 s, its quad's first value is k.
std::shared_ptr<App::Animation> OneSecondClip()
{
    AssetWriter::AnimationClipRecord clip{7, "spin", 10, {}, {}};
    for (int k = 0; k < 10; ++k) {
        clip.frames.push_back(AssetWriter::FullFrame(-1, 1));
        clip.frames.back().quad[0] = static_cast<float>(k);
    }
    AssetWriter::StreamWriter out;
    AssetWriter::WriteAnimationClip(out, clip);
    // The files and the reader end with this function, so the Animation has to read all it needs
    // while it is being constructed.
    TestSupport::AssetFiles files;
    auto reader = files.Open(out);
    return std::make_shared<App::Animation>(App::Animation::TextureList{}, *reader);
}

// A clip without frames, and so of length zero: its start and its end are the same point.
std::shared_ptr<App::Animation> EmptyClip()
{
    AssetWriter::StreamWriter out;
    AssetWriter::WriteAnimationClip(out, AssetWriter::AnimationClipRecord{8, "none", 10, {}, {}});
    TestSupport::AssetFiles files;
    auto reader = files.Open(out);
    return std::make_shared<App::Animation>(App::Animation::TextureList{}, *reader);
}

// One tick with both time values equal, a running step. The paused step further down has 0 as its
// last value and moves nothing.
ZUtil::TimeStep Step(float seconds) { return ZUtil::TimeStep(1, seconds, seconds); }

// What an instance holds, seen through the state it saves.
struct Observed {
    float time;
    int direction;
    bool atEnd;
    bool looped;
    bool reversed;
};

// Saves into a state of its own, so looking at an instance neither changes it nor mixes with a
// snapshot that a test is keeping.
Observed Observe(AnimationInstance const& instance)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    instance.SaveState(scope);
    return Observed{scope.Get<float>(Keys::time), scope.Get<int>(Keys::pbDr), scope.Get<bool>(Keys::at_end),
                    scope.Get<bool>(Keys::jLop), scope.Get<bool>(Keys::jRev)};
}

// Turns an instance around without a ping-pong: a snapshot holding only the direction.
void SetReverse(AnimationInstance& instance)
{
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    // Restoring skips keys that are absent, so time, speed, end mode and flags stay as they were.
    // A real turn would change the time and the turn flag too.
    scope.Set<int>(Keys::pbDr, AnimationInstance::Reverse);
    instance.RestoreState(scope);
}

TEST(AnimationInstance, StartsAtTheBeginningOfItsClipPlayingForwardAndWrapping)
{
    AnimationInstance instance(OneSecondClip());
    EXPECT_EQ(instance.GetAnimationId(), 7u);
    EXPECT_EQ(instance.GetAnimationName(), "spin");
    EXPECT_FLOAT_EQ(instance.GetEndTime(), 1.0f);
    EXPECT_FALSE(instance.IsAtEnd());
    Observed const start = Observe(instance);
    EXPECT_EQ(start.time, 0.0f);
    EXPECT_EQ(start.direction, 0);
    EXPECT_FALSE(start.looped || start.reversed);

    // 0.35 s lies between the start of frame 3 at 0.3 s and that of frame 4 at 0.4 s.
    instance.Update(Step(0.35f));
    EXPECT_EQ(instance.GetCurrentFrame().quad[0], 3.0f);
    EXPECT_FALSE(instance.IsAtEnd());

    EXPECT_THROW(AnimationInstance(nullptr), ZUtil::ArgumentNullException);
}

TEST(AnimationInstance, EndModesActAtEitherEndOfTheClip)
{
    struct Case {
        char const* name;
        std::uint32_t endMode;
        bool reverse;
        float time;
        float delta;
        Observed expected;
    };
    // Going forward, 0.9 + 0.3 = 1.2 is 0.2 past the end: wrap takes off one length for 0.2, stop
    // holds 1.0, and ping-pong mirrors to 0.8. In reverse, 0.1 - 0.3 = -0.2 wraps to 0.8. Wrapping
    // takes off a single length, so 3.4 becomes 2.4, still past the end. Reaching the end forward
    // sets atEnd in every mode listed, but in reverse only Stop sets it at 0.
    Case const cases[] = {
        {"forward wrap", AnimationInstance::Wrap, false, 0.9f, 0.3f, {0.2f, 0, true, true, false}},
        {"step longer than the clip wraps once", AnimationInstance::Wrap, false, 0.9f, 2.5f, {2.4f, 0, true, true, false}},
        {"forward stop", AnimationInstance::Stop, false, 0.9f, 0.3f, {1.0f, 0, true, false, false}},
        {"forward ping-pong turns", AnimationInstance::PingPong, false, 0.9f, 0.3f, {0.8f, 1, true, false, true}},
        {"unknown mode runs past the end", 5, false, 0.9f, 0.3f, {1.2f, 0, true, false, false}},
        {"forward before the end", AnimationInstance::Stop, false, 0.2f, 0.3f, {0.5f, 0, false, false, false}},
        {"reverse wrap", AnimationInstance::Wrap, true, 0.1f, 0.3f, {0.8f, 1, false, true, false}},
        {"reverse stop", AnimationInstance::Stop, true, 0.1f, 0.3f, {0.0f, 1, true, false, false}},
        {"reverse ping-pong turns", AnimationInstance::PingPong, true, 0.2f, 0.3f, {0.1f, 0, false, false, true}},
        {"unknown mode runs below 0", 5, true, 0.1f, 0.3f, {-0.2f, 1, false, false, false}},
        {"reverse before 0", AnimationInstance::Stop, true, 0.9f, 0.3f, {0.6f, 1, false, false, false}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationInstance instance(OneSecondClip());
        if (c.reverse) {
            SetReverse(instance);
        }
        // An end mode outside the known ones is accepted as it is; time then simply runs on past
        // either end.
        instance.SetEndMode(c.endMode);
        instance.SetTime(c.time);
        EXPECT_TRUE(instance.Update(Step(c.delta)));
        Observed const seen = Observe(instance);
        EXPECT_NEAR(seen.time, c.expected.time, 1e-5f);
        EXPECT_EQ(seen.direction, c.expected.direction);
        EXPECT_EQ(seen.atEnd, c.expected.atEnd);
        EXPECT_EQ(instance.IsAtEnd(), c.expected.atEnd);
        EXPECT_EQ(seen.looped, c.expected.looped);
        EXPECT_EQ(seen.reversed, c.expected.reversed);
    }
}

TEST(AnimationInstance, PingPongBouncesBetweenTheEndsAndFlagsOnlyTheUpdateThatTurns)
{
    // The path is 0.9 to 1.2, mirrored to 0.8, then 0.5, then -0.1, mirrored to 0.1. The turn flag
    // is cleared by an update that does not turn, so code that wants to react to a turn must look
    // after each update.
    AnimationInstance instance(OneSecondClip());
    instance.SetEndMode(AnimationInstance::PingPong);
    instance.SetTime(0.9f);
    instance.Update(Step(0.3f)); // turns at the end: 0.8, reverse
    instance.Update(Step(0.3f)); // 0.5, reverse
    Observed seen = Observe(instance);
    EXPECT_NEAR(seen.time, 0.5f, 1e-5f);
    EXPECT_EQ(seen.direction, 1);
    EXPECT_FALSE(seen.reversed || seen.atEnd);

    instance.Update(Step(0.6f)); // turns at 0: 0.1, forward
    seen = Observe(instance);
    EXPECT_NEAR(seen.time, 0.1f, 1e-5f);
    EXPECT_EQ(seen.direction, 0);
    EXPECT_TRUE(seen.reversed);
    // A turn at 0 does not count as being at the end, unlike the turn at 1.0.
    EXPECT_FALSE(seen.atEnd);
    EXPECT_EQ(instance.GetCurrentFrame().quad[0], 1.0f);
}

TEST(AnimationInstance, SpeedScalesTheStepAndStillTimeReportsNoChange)
{
    AnimationInstance instance(OneSecondClip());
    instance.SetSpeed(2.0f);
    EXPECT_TRUE(instance.Update(Step(0.1f)));
    EXPECT_NEAR(Observe(instance).time, 0.2f, 1e-6f);

    // Update returns whether the time moved, so neither a paused step nor a speed of 0 reports a
    // change.
    EXPECT_FALSE(instance.Update(ZUtil::TimeStep(0, 0.016f, 0.0f))) << "a paused step";
    instance.SetSpeed(0.0f);
    EXPECT_FALSE(instance.Update(Step(0.1f)));
    EXPECT_NEAR(Observe(instance).time, 0.2f, 1e-6f);

    // Up to 100 float steps is no change; more is.
    instance.SetSpeed(1.0f);
    // The gap between neighbouring floats from 0.25 upward. Adding 100 or 101 such gaps to 0.25 is
    // exact, so the two checks fall right on either side of the limit. The speed has to be 1 for
    // the step to arrive unscaled.
    float const floatStep = std::nextafter(0.25f, 1.0f) - 0.25f;
    instance.SetTime(0.25f);
    EXPECT_FALSE(instance.Update(Step(100.0f * floatStep)));
    // Starts again from 0.25, so that the second step is measured from the same point as the
    // first.
    instance.SetTime(0.25f);
    EXPECT_TRUE(instance.Update(Step(101.0f * floatStep)));
}

TEST(AnimationInstance, StopModeHoldsTheEndWithoutReportingChange)
{
    AnimationInstance instance(OneSecondClip());
    instance.SetEndMode(AnimationInstance::Stop);
    instance.Update(Step(1.5f));
    EXPECT_TRUE(instance.IsAtEnd());
    for (int i = 0; i < 3; ++i) {
        // Time would go to 1.1 but is held at 1.0, the same value as before, hence no change while
        // the end flag stays set.
        EXPECT_FALSE(instance.Update(Step(0.1f)));
        EXPECT_TRUE(instance.IsAtEnd());
        EXPECT_EQ(Observe(instance).time, instance.GetEndTime());
    }
    // At exactly 1.0 the last frame is still shown, although its own span has run out.
    EXPECT_EQ(instance.GetCurrentFrame().quad[0], 9.0f);
}

TEST(AnimationInstance, AClipOfLengthZeroIsAtEndAfterEveryUpdateAndStaysAtZero)
{
    AnimationInstance instance(EmptyClip());
    // Starts away from 0 so that the first update has something to correct: it moves the time to 0
    // and reports a change, while the second finds it there already.
    instance.SetTime(0.5f);
    EXPECT_TRUE(instance.Update(Step(0.1f)));
    EXPECT_TRUE(instance.IsAtEnd());
    EXPECT_EQ(Observe(instance).time, 0.0f);
    EXPECT_FALSE(instance.Update(Step(0.1f)));
    EXPECT_TRUE(instance.IsAtEnd());
    // With no frames to pick from, the current frame can still be read and has texture 0.
    EXPECT_EQ(instance.GetCurrentFrame().texture, 0u);
}

TEST(AnimationInstance, RestartGoesToTheStartOfTheCurrentDirectionAndClearsTheEnd)
{
    AnimationInstance instance(OneSecondClip());
    instance.SetEndMode(AnimationInstance::PingPong);
    instance.SetTime(0.9f);
    instance.Update(Step(0.3f));
    ASSERT_TRUE(instance.IsAtEnd());
    // The instance has turned and plays in reverse, so its start is the end of the clip: time goes
    // from 0.8 to 1.0, and the end flag is cleared all the same.
    instance.Restart();
    Observed seen = Observe(instance);
    EXPECT_EQ(seen.time, instance.GetEndTime());
    EXPECT_FALSE(seen.atEnd);
    EXPECT_TRUE(seen.reversed) << "the turn flag is left as it was";

    AnimationInstance forward(OneSecondClip());
    forward.SetEndMode(AnimationInstance::Stop);
    forward.Update(Step(2.0f));
    forward.Restart();
    EXPECT_EQ(Observe(forward).time, 0.0f);
    EXPECT_FALSE(forward.IsAtEnd());
}

TEST(AnimationInstance, RestoreBringsBackEverySavedValue)
{
    AnimationInstance instance(OneSecondClip());
    instance.SetEndMode(AnimationInstance::PingPong);
    instance.SetSpeed(1.5f);
    instance.SetTime(0.9f);
    // The step is scaled to 0.2 x 1.5 = 0.3, so time reaches 1.2 and is mirrored to 0.8.
    instance.Update(Step(0.2f)); // turned: reverse, atEnd, justReversed
    SaveState state;
    SaveStateScope scope(&state, SaveState::RootScope);
    instance.SaveState(scope);
    Observed const saved = Observe(instance);

    // Changes each saved value that can be changed, so that a restore which left one out would be
    // noticed: time moves to 0.35, the flags clear, and speed and end mode differ.
    instance.Update(Step(0.3f));
    instance.SetSpeed(3.0f);
    instance.SetEndMode(AnimationInstance::Wrap);
    instance.RestoreState(scope);

    Observed const restored = Observe(instance);
    EXPECT_EQ(restored.time, saved.time);
    EXPECT_EQ(restored.direction, 1);
    EXPECT_TRUE(restored.atEnd && restored.reversed);
    EXPECT_FALSE(restored.looped);
    EXPECT_TRUE(instance.IsAtEnd());
    // Observe does not read speed, end mode or end time, so these are checked through a second
    // save.
    SaveState again;
    SaveStateScope check(&again, SaveState::RootScope);
    instance.SaveState(check);
    EXPECT_EQ(check.Get<float>(Keys::sped), 1.5f);
    EXPECT_EQ(check.Get<int>(Keys::eOAA), AnimationInstance::PingPong);
    EXPECT_EQ(check.Get<float>(Keys::edTm), instance.GetEndTime());
}

TEST(AnimationInstance, ASnapshotWithoutTheInstanceLeavesItAsItIsAndPartialOnesRestoreWhatTheyHold)
{
    AnimationInstance instance(OneSecondClip());
    instance.SetSpeed(2.0f);
    instance.SetTime(0.4f);
    SaveState state;
    SaveStateScope empty(&state, SaveState::RootScope);
    instance.RestoreState(empty);
    EXPECT_EQ(Observe(instance).time, 0.4f);

    // A child scope that holds only two values; those are taken over, and the rest of the instance
    // stays as it is.
    SaveStateScope partial = empty.GetChild(std::uint64_t{1});
    partial.Set<float>(Keys::time, 0.7f);
    partial.Set<bool>(Keys::at_end, true);
    instance.RestoreState(partial);
    Observed const seen = Observe(instance);
    EXPECT_EQ(seen.time, 0.7f);
    // The flag is taken as stored and not worked out from the time, which at 0.7 is short of the
    // end.
    EXPECT_TRUE(seen.atEnd);
    EXPECT_EQ(seen.direction, 0);
    instance.Update(Step(0.1f));
    // 0.7 + 0.1 x 2 = 0.9; with the speed back at 1 it would be 0.8.
    EXPECT_NEAR(Observe(instance).time, 0.9f, 1e-6f) << "the speed was kept";

    // Replaces the float under this key with an int. A missing key is skipped, but one with the
    // wrong type throws.
    partial.Set<int>(Keys::time, 1);
    EXPECT_THROW(instance.RestoreState(partial), std::bad_variant_access) << "a value of another type is not skipped";
}

} // namespace
