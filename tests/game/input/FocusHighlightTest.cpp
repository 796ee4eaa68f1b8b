/*
 * Checks a highlight rectangle that slides from one focused button to the next while its corners
 * pulse. Each test drives its own FocusHighlight by hand: ChangeFocus picks the target, Advance
 * feeds in elapsed seconds, and the getters are compared with figures worked out from two fixed
 * buttons. The results depend only on the order and size of those calls.
 */
#include "game/input/FocusHighlight.h"

#include <gtest/gtest.h>

using App::FocusHighlight;
using Rect = FocusHighlight::Rect;

namespace {

// Centre, then half size: this button spans x 80 to 120 and y 40 to 60, the edges from which the
// pulse test counts its corners.
Rect const ButtonA{b2Vec2(100.0f, 50.0f), b2Vec2(20.0f, 10.0f)};
Rect const ButtonB{b2Vec2(200.0f, 150.0f), b2Vec2(40.0f, 30.0f)};

void ExpectRect(Rect const& actual, Rect const& expected, char const* what)
{
    EXPECT_NEAR(actual.centre.x, expected.centre.x, 1e-3f) << what;
    EXPECT_NEAR(actual.centre.y, expected.centre.y, 1e-3f) << what;
    EXPECT_NEAR(actual.halfSize.x, expected.halfSize.x, 1e-3f) << what;
    EXPECT_NEAR(actual.halfSize.y, expected.halfSize.y, 1e-3f) << what;
}

} // namespace

TEST(FocusHighlight, FirstFocusSitsOnItsTargetWithoutASlide)
{
    FocusHighlight highlight;
    highlight.Advance(3.0f);
    highlight.ChangeFocus(std::nullopt, ButtonA);
    ExpectRect(highlight.GetRect(), ButtonA, "at once");
}

TEST(FocusHighlight, SlidesToANewFocusWithASmoothStepInATenthOfASecond)
{
    FocusHighlight highlight;
    highlight.ChangeFocus(std::nullopt, ButtonA);
    highlight.Advance(1.0f);
    highlight.ChangeFocus(ButtonA, ButtonB);
    ExpectRect(highlight.GetRect(), ButtonA, "at the change");
    // The slide lasts 0.1 s, so this is f = 0.25. The smooth step 3f^2 - 2f^3 is 0.1875 - 0.03125
    // = 0.15625, which puts the centre's x at 100 + 0.15625 x 100 = 115.625.
    highlight.Advance(0.025f);
    // f = 0.25 gives s = 0.15625
    ExpectRect(highlight.GetRect(), Rect{b2Vec2(115.625f, 65.625f), b2Vec2(23.125f, 13.125f)}, "a quarter in");
    highlight.Advance(0.025f);
    ExpectRect(highlight.GetRect(), Rect{b2Vec2(150.0f, 100.0f), b2Vec2(30.0f, 20.0f)}, "halfway");
    highlight.Advance(0.05f);
    ExpectRect(highlight.GetRect(), ButtonB, "done");
    highlight.Advance(5.0f);
    ExpectRect(highlight.GetRect(), ButtonB, "stays");
}

TEST(FocusHighlight, LosingTheFocusKeepsTheTargetAndAMovingFocusIsFollowed)
{
    FocusHighlight highlight;
    highlight.ChangeFocus(std::nullopt, ButtonA);
    highlight.ChangeFocus(ButtonA, std::nullopt);
    ExpectRect(highlight.GetRect(), ButtonA, "no new target");
    // Only the centre moves; the half size stays that of ButtonA, which is still the target
    // although the focus went to nothing.
    highlight.SetTargetCentre(b2Vec2(10.0f, 20.0f));
    highlight.Advance(0.2f);
    ExpectRect(highlight.GetRect(), Rect{b2Vec2(10.0f, 20.0f), ButtonA.halfSize}, "followed");
}

TEST(FocusHighlight, PausedTimeFreezesSlideAndPulse)
{
    FocusHighlight highlight;
    highlight.ChangeFocus(std::nullopt, ButtonA);
    highlight.Advance(0.1f);
    highlight.ChangeFocus(ButtonA, ButtonB);
    // Stops halfway through the slide and at 0.15 s of pulse time, where neither is at a rest
    // value, so a reset or a jump to the end would show.
    highlight.Advance(0.05f);
    Rect const before = highlight.GetRect();
    float const pulse = highlight.GetPulse();
    for (int frame = 0; frame < 10; ++frame) {
        highlight.Advance(0.0f);
    }
    ExpectRect(highlight.GetRect(), before, "frozen slide");
    EXPECT_EQ(highlight.GetPulse(), pulse);
}

TEST(FocusHighlight, CornersPulseOutwardByOneUnitTwiceASecond)
{
    FocusHighlight highlight;
    highlight.ChangeFocus(std::nullopt, ButtonA);
    struct Case {
        float time;
        float pulse;
    };
    // sin(2 x time x 2 pi): a full cycle each half second.
    Case const cases[] = {{0.0f, 0.0f}, {0.125f, 1.0f}, {0.25f, 0.0f}, {0.375f, -1.0f}, {0.5f, 0.0f}};
    float now = 0.0f;
    for (Case const& c : cases) {
        // Advance takes a step, not a point in time, hence the difference from the previous case.
        highlight.Advance(c.time - now);
        now = c.time;
        EXPECT_NEAR(highlight.GetPulse(), c.pulse, 1e-5f) << c.time;
        FocusHighlight::Corners const corners = highlight.GetCorners();
        float const p = c.pulse;
        // The corners go around from the smallest x and greatest y. The pulse is added to the half
        // size on both axes: corner 0 is at (79, 61) for a pulse of 1 and at (81, 59) for -1.
        EXPECT_NEAR(corners[0].x, 80.0f - p, 1e-4f);
        EXPECT_NEAR(corners[0].y, 60.0f + p, 1e-4f);
        EXPECT_NEAR(corners[1].x, 120.0f + p, 1e-4f);
        EXPECT_NEAR(corners[1].y, 60.0f + p, 1e-4f);
        EXPECT_NEAR(corners[2].x, 120.0f + p, 1e-4f);
        EXPECT_NEAR(corners[2].y, 40.0f - p, 1e-4f);
        EXPECT_NEAR(corners[3].x, 80.0f - p, 1e-4f);
        EXPECT_NEAR(corners[3].y, 40.0f - p, 1e-4f);
    }
}
