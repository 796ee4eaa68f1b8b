/*
 * Checks how joystick axes are named and how raw joystick reports become state that can be read
 * frame by frame. The tests feed reports straight into the buffered reader and read its answers
 * back. Updating the hub ends a frame for that reader: current values become the previous ones,
 * and held-back button changes show.
 */
#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/JoystickInput.h"
#include "util/FourCC.h"

#include <gtest/gtest.h>

namespace {

using ZEngine::JoystickInput;

std::uint32_t Code(std::string_view characters) { return ZUtil::FourCC(characters).GetValue(); }

TEST(JoystickInputNames, NamesTheKnownAxes)
{
    struct Case {
        std::uint32_t axis;
        char const* name;
    };
    // Identifiers are case-sensitive: 'x' is an axis, while 'X' and "dpdx" are not.
    Case const cases[] = {
        {0, "None"}, {'x', "X"}, {'y', "Y"}, {'z', "Z"}, {'r', "R"}, {'u', "U"}, {'v', "V"},
        {0x64706458, "D-Pad X"}, {Code("dpdY"), "D-Pad Y"}, {'s', "Unknown"}, {'t', "Unknown"}, {'w', "Unknown"},
        {'X', "Unknown"}, {Code("dpdx"), "Unknown"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(JoystickInput::GetAxisName(c.axis), c.name) << std::hex << c.axis;
    }
}

class BufferedJoystickInputTest : public ::testing::Test {
protected:
    void EndFrame() { hub.Update(ZUtil::TimeStep()); }

    // Declared before the reader that is built on it, so it is also destroyed after it.
    JoystickInput hub;
    ZEngine::BufferedJoystickInput buffered{hub};
};

TEST_F(BufferedJoystickInputTest, CountCoversTheHighestJoystickHeardFromAndNeverDrops)
{
    EXPECT_EQ(buffered.GetJoystickCount(), 0);
    buffered.OnAxisMoved(2, 'x', 10.0f);
    EXPECT_EQ(buffered.GetJoystickCount(), 3);
    buffered.OnButtonDown(0, 1);
    buffered.OnButtonUp(1, 1);
    EXPECT_EQ(buffered.GetJoystickCount(), 3);
    buffered.OnButtonUp(4, 1);
    EXPECT_EQ(buffered.GetJoystickCount(), 5);
    // The count is the highest index plus one, which would wrap to 0 in 32 bits for this index; it
    // must not fall.
    buffered.OnButtonUp(0xFFFFFFFFu, 1);
    EXPECT_GT(buffered.GetJoystickCount(), 5);
}

TEST_F(BufferedJoystickInputTest, AxisKeepsTheLastValueOfTheFrameAndItsValueAtTheLastRoll)
{
    auto const axis = Code("dpdY");
    // An axis that was never reported reads -1, not 0.
    EXPECT_EQ(buffered.GetAxis(0, axis).GetValue(), -1.0f);
    EXPECT_EQ(buffered.GetAxis(0, axis).GetPrevious(), -1.0f);

    buffered.OnAxisMoved(0, axis, 40.0f);
    buffered.OnAxisMoved(0, axis, 75.0f);
    EXPECT_EQ(buffered.GetAxis(0, axis).GetValue(), 75.0f);
    EXPECT_EQ(buffered.GetAxis(0, axis).GetPrevious(), -1.0f);
    EXPECT_EQ(buffered.GetAxis(1, axis).GetValue(), -1.0f); // joysticks are apart

    EndFrame();
    buffered.OnAxisMoved(0, axis, -100.0f);
    EXPECT_EQ(buffered.GetAxis(0, axis).GetPrevious(), 75.0f);
    EXPECT_EQ(buffered.GetAxis(0, axis).GetValue(), -100.0f);
}

TEST_F(BufferedJoystickInputTest, ButtonPressedAndReleasedBetweenFramesShowsOneChangePerFrame)
{
    // The release is held back until the next frame; applied at once, it would hide the press.
    buffered.OnButtonDown(1, 3);
    buffered.OnButtonUp(1, 3);
    EXPECT_TRUE(buffered.GetButton(1, 3).WasPressed());
    EXPECT_FALSE(buffered.GetButton(0, 3).IsDown());

    EndFrame();
    EXPECT_FALSE(buffered.GetButton(1, 3).IsDown());
    EXPECT_TRUE(buffered.GetButton(1, 3).WasDown());
}

TEST_F(BufferedJoystickInputTest, PressedButtonIsTheLatestDownWithItsJoystickOrZeroWhenNone)
{
    // Starts away from 0 to prove that the call writes both outputs even when nothing is down.
    std::uint32_t joystick = 9;
    std::uint32_t button = 9;
    EXPECT_FALSE(buffered.GetPressedButton(joystick, button).IsDown());
    EXPECT_EQ(joystick, 0u);
    EXPECT_EQ(button, 0u);

    // This button stays down, so the later press has to win by being newer.
    buffered.OnButtonDown(0, 4);
    EndFrame();
    buffered.OnButtonDown(2, 7);
    EXPECT_TRUE(buffered.GetPressedButton(joystick, button).WasPressed());
    EXPECT_EQ(joystick, 2u);
    EXPECT_EQ(button, 7u);
}

} // namespace
