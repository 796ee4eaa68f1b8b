/*
 * Drives the pointer hub with raw touches and checks both what its observers hear and what the
 * buffered reader makes of it. The hub gives a touch identifier one of twelve slots, and observers
 * are told the slot index, not the identifier. The reader keeps one record per slot, which a hub
 * update rolls on by a frame. A touch holds its slot from its press until its release or cancel,
 * so the tests name touches by identifier but records and events by slot.
 */
#include "engine/core/BufferedInput.h"
#include "engine/core/PointerInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ZEngine::BufferedInput;
using ZEngine::PointerInput;

struct HeardEvent {
    int index;
    // In the expected lists below, 1 is a press, 0 a release and 3 a cancel.
    int type;
    float x;
    float y;
    bool operator==(HeardEvent const&) const = default;
};

class PointerRecorder : public ZEngine::PointerObserver {
public:
    using PointerObserver::PointerObserver;
    void OnUpdate(ZUtil::TimeStep const&) override { ++updates; }
    void OnPointerEvent(int index, int type, b2Vec2 const& position, float) override
    {
        events.push_back({index, type, position.x, position.y});
    }

    std::vector<HeardEvent> events;
    int updates = 0;
};

// A hub with the engine's buffered reader and a recorder of raw events.
class PointerInputTest : public ::testing::Test {
protected:
    // The end of a frame: the engine's pointer update rolls every record.
    void EndFrame() { hub.Update(ZUtil::TimeStep(1, 1.0f / 60.0f, 1.0f / 60.0f)); }
    BufferedInput::Pointer const& Record(int index) const { return buffered.GetPointer(index); }

    // Declared first, so it is built before the two members that take it and destroyed after them.
    PointerInput hub;
    BufferedInput buffered{hub};
    PointerRecorder recorder{hub};
};

TEST_F(PointerInputTest, PressAndReleaseWithinOneFrameShowAsPressedThenReleased)
{
    hub.PointerPressed(5, {10.0f, 20.0f}, 0.0f);
    hub.PointerReleased(5, {12.0f, 22.0f}, 0.0f);

    EXPECT_TRUE(Record(0).WasPressed());
    EXPECT_TRUE(Record(0).IsDown());
    EXPECT_EQ(Record(0).GetDownFrames(), 0);
    // The position of the release waits along with the release: x stays 10 until the roll, after
    // which y reads 22.
    EXPECT_EQ(Record(0).GetPosition().x, 10.0f);

    EndFrame();
    EXPECT_TRUE(Record(0).WasReleased());
    EXPECT_FALSE(Record(0).IsDown());
    EXPECT_EQ(Record(0).GetDownFrames(), -1);
    EXPECT_EQ(Record(0).GetPosition().y, 22.0f);

    EndFrame();
    EXPECT_FALSE(Record(0).WasReleased());
    EXPECT_EQ(Record(0).GetDownFrames(), -1);
    EXPECT_EQ(recorder.updates, 2);
}

TEST_F(PointerInputTest, HeldPointerCountsFramesAndFollowsEveryMoveAtOnce)
{
    hub.PointerPressed(1, {0.0f, 0.0f}, 0.0f);
    EndFrame();
    EndFrame();
    hub.PointerMoved(1, {5.0f, 6.0f}, 0.0f);
    hub.PointerMoved(1, {7.0f, 8.0f}, 0.0f);

    EXPECT_TRUE(Record(0).IsDown());
    EXPECT_FALSE(Record(0).WasPressed());
    // The frame of the press counts as 0 and a roll adds one, so two rolls give 2.
    EXPECT_EQ(Record(0).GetDownFrames(), 2);
    EXPECT_EQ(Record(0).GetPosition().x, 7.0f);
    EXPECT_EQ(Record(0).GetPosition().y, 8.0f);
}

TEST_F(PointerInputTest, CancelledPointerIsNeitherDownNorReleasedUntilItsSlotIsPressedAgain)
{
    hub.PointerPressed(1, {3.0f, 4.0f}, 0.0f);
    EndFrame();
    // A cancel takes the record straight to up with no released frame in between, so a reader that
    // acts on releases does not act on it.
    hub.PointerCancelled(1, {3.0f, 4.0f}, 0.0f);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_FALSE(Record(0).IsDown());
        EXPECT_FALSE(Record(0).WasPressed());
        EXPECT_FALSE(Record(0).WasReleased());
        EXPECT_EQ(Record(0).GetDownFrames(), -1);
        EndFrame();
    }

    // The cancel freed slot 0, so another touch lands there.
    hub.PointerPressed(2, {9.0f, 9.0f}, 0.0f);
    EXPECT_TRUE(Record(0).WasPressed());
    EXPECT_EQ(Record(0).GetDownFrames(), 0);
}

TEST_F(PointerInputTest, MovesAndEndsOfUnknownTouchesAreIgnored)
{
    hub.PointerMoved(4, {1.0f, 1.0f}, 0.0f);
    hub.PointerReleased(4, {1.0f, 1.0f}, 0.0f);
    hub.PointerCancelled(4, {1.0f, 1.0f}, 0.0f);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(Record(0).IsDown());
}

TEST_F(PointerInputTest, CancelAllCancelsInAscendingIdentifierOrderAtOriginAndFreesTheSlots)
{
    // Slots go by order of arrival: touch 30 gets 0, touch 10 gets 1 and touch 20 gets 2.
    hub.PointerPressed(30, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(10, {2.0f, 2.0f}, 0.0f);
    hub.PointerPressed(20, {3.0f, 3.0f}, 0.0f);
    recorder.events.clear();

    hub.CancelAllPointers();
    // Identifiers 10, 20 and 30 in turn give slots 1, 2 and 0.
    std::vector<HeardEvent> const cancels{{1, 3, 0.0f, 0.0f}, {2, 3, 0.0f, 0.0f}, {0, 3, 0.0f, 0.0f}};
    EXPECT_EQ(recorder.events, cancels);

    recorder.events.clear();
    hub.PointerPressed(7, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(8, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(9, {1.0f, 1.0f}, 0.0f);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].index, 0);
    EXPECT_EQ(recorder.events[1].index, 1);
    EXPECT_EQ(recorder.events[2].index, 2);
}

TEST_F(PointerInputTest, ThirteenthTouchIsIgnoredForItsWholeLifeAndTheLowestFreedSlotIsTakenNext)
{
    // Fills all twelve slots, touch n taking slot n - 1.
    for (std::uint64_t touch = 1; touch <= 12; ++touch) {
        hub.PointerPressed(touch, {1.0f, 1.0f}, 0.0f);
    }
    recorder.events.clear();

    hub.PointerPressed(13, {1.0f, 1.0f}, 0.0f);
    hub.PointerMoved(13, {2.0f, 2.0f}, 0.0f);
    hub.PointerReleased(13, {2.0f, 2.0f}, 0.0f);
    EXPECT_TRUE(recorder.events.empty());

    // Touch 9 frees slot 8, then touch 5 frees slot 4. The next press takes 4 and the one after it
    // 8, so the lowest index counts here, not the order of freeing.
    hub.PointerReleased(9, {1.0f, 1.0f}, 0.0f);
    hub.PointerCancelled(5, {1.0f, 1.0f}, 0.0f);
    recorder.events.clear();
    hub.PointerPressed(14, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(15, {1.0f, 1.0f}, 0.0f);
    std::vector<HeardEvent> const presses{{4, 1, 1.0f, 1.0f}, {8, 1, 1.0f, 1.0f}};
    EXPECT_EQ(recorder.events, presses);
}

TEST_F(PointerInputTest, TouchPressedAgainWhileMappedEndsItsOldSlotInsteadOfLeakingIt)
{
    hub.PointerPressed(7, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(7, {2.0f, 2.0f}, 0.0f);
    // The second press first releases the old slot, at the new position, and then takes slot 0
    // again, so observers do not hear two presses in a row.
    std::vector<HeardEvent> const heard{{0, 1, 1.0f, 1.0f}, {0, 0, 2.0f, 2.0f}, {0, 1, 2.0f, 2.0f}};
    EXPECT_EQ(recorder.events, heard);

    // However often one identifier is re-pressed, eleven other touches fit.
    for (int i = 0; i < 20; ++i) {
        hub.PointerPressed(7, {1.0f, 1.0f}, 0.0f);
    }
    recorder.events.clear();
    for (std::uint64_t touch = 100; touch < 111; ++touch) {
        hub.PointerPressed(touch, {1.0f, 1.0f}, 0.0f);
    }
    ASSERT_EQ(recorder.events.size(), 11u);
    // Touch 7 still holds just slot 0, which leaves slots 1 to 11 for the others.
    EXPECT_EQ(recorder.events.back().index, 11);
}

TEST_F(PointerInputTest, PrimaryPointerIsTheLatestPressStillDownAndRecordZeroWhenNoneIs)
{
    EXPECT_EQ(&buffered.GetPrimaryPointer(), &Record(0));
    EXPECT_FALSE(buffered.GetPrimaryPointer().IsDown());

    hub.PointerPressed(1, {1.0f, 1.0f}, 0.0f);
    hub.PointerPressed(2, {2.0f, 2.0f}, 0.0f);
    EXPECT_EQ(&buffered.GetPrimaryPointer(), &Record(0)); // same frame: the lower index

    EndFrame();
    hub.PointerPressed(3, {3.0f, 3.0f}, 0.0f);
    hub.PointerReleased(1, {1.0f, 1.0f}, 0.0f);
    // Record 2 was pressed a frame later than record 1, so it wins despite its higher index.
    EXPECT_EQ(&buffered.GetPrimaryPointer(), &Record(2));

    EndFrame();
    hub.PointerReleased(3, {3.0f, 3.0f}, 0.0f);
    // This release ends a press of an earlier frame, so it shows at once and leaves record 1 as
    // the one still down.
    EXPECT_EQ(&buffered.GetPrimaryPointer(), &Record(1));
}

TEST(PointerObserverLifetime, ObserverLeavesTheHubOnDestructionAndIsDetachedWhenTheHubGoesFirst)
{
    auto hub = std::make_unique<PointerInput>();
    auto gone = std::make_unique<PointerRecorder>(*hub);
    PointerRecorder kept(*hub);
    // Takes one observer away while the hub lives; were it still listed, the next press would call
    // a destroyed object.
    gone.reset();
    hub->PointerPressed(1, {1.0f, 1.0f}, 0.0f);
    EXPECT_EQ(kept.events.size(), 1u);

    auto survivor = std::make_unique<PointerRecorder>(*hub);
    // Now the hub goes first and has to detach its observers, or their destructors would reach
    // into a hub that is gone.
    hub.reset();
    EXPECT_FALSE(survivor->IsAttached());
    EXPECT_FALSE(kept.IsAttached());
    survivor.reset();
}

TEST(BufferedInputRecords, HasOneInitialRecordPerHubSlot)
{
    PointerInput hub;
    BufferedInput buffered(hub);
    ASSERT_EQ(buffered.GetPointerCount(), 12);
    for (int i = 0; i < buffered.GetPointerCount(); ++i) {
        auto const& record = buffered.GetPointer(i);
        EXPECT_FALSE(record.IsDown() || record.WasPressed() || record.WasReleased());
        // Up reads as -1 because 0 already means the frame of the press.
        EXPECT_EQ(record.GetDownFrames(), -1);
        EXPECT_EQ(record.GetPosition().x, 0.0f);
    }
}

} // namespace
