/*
 * Checks that script events survive packing: a fixed list of events goes into PackedEvents, is
 * read back, and must match exactly. Events enter either through Append, already sorted by frame,
 * or through a Sorter, in list order and in reverse. Both sides of a comparison are turned into
 * strings holding each event's bytes, so a mismatch in value, order or count fails the test. The
 * expected order comes from a stable sort by frame.
 */
#include "shell/script/PackedEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using App::DeviceEvent;
using App::PackedEvents;
using App::ScriptEvent;

// The same event to the bit: a negative zero is not a zero.
std::string Bits(ScriptEvent const& event)
{
    std::string bits = std::to_string(event.frame) + " " + std::to_string(event.line) + " " +
                       std::to_string(static_cast<int>(event.kind)) + " ";
    // Copies the raw bytes because == would take 0.0 and -0.0 as equal. Fields go in one by one,
    // so padding inside the structs never enters the comparison.
    auto const add = [&bits](auto value) { bits.append(reinterpret_cast<char const*>(&value), sizeof value); };
    // Only the fields belonging to the event's kind are compared; a difference in the others goes
    // unnoticed.
    switch (event.kind) {
    case ScriptEvent::Kind::Device:
        add(event.device.kind);
        add(event.device.joystick);
        add(event.device.code);
        add(event.device.value);
        break;
    case ScriptEvent::Kind::Pointer:
        add(event.pointer);
        add(event.x);
        add(event.y);
        break;
    case ScriptEvent::Kind::Prompt: add(event.yes); break;
    }
    return bits;
}

std::vector<std::string> BitsOf(std::vector<ScriptEvent> const& events)
{
    std::vector<std::string> bits;
    for (ScriptEvent const& event : events) {
        bits.push_back(Bits(event));
    }
    return bits;
}

std::vector<ScriptEvent> Unpacked(PackedEvents const& packed)
{
    std::vector<ScriptEvent> events;
    for (PackedEvents::Reader reader = packed.Begin(); !reader.AtEnd();) {
        events.push_back(reader.Next());
    }
    return events;
}

// Every kind of event with values at the ends of their ranges and between:
// numbers a script writes in a few digits, and those it cannot.
std::vector<ScriptEvent> EventsOfEveryValue()
{
    // 4.9e-324 is the smallest subnormal double, 0.30000000000000004 needs all 17 digits, and
    // 12345678901234567.0 lies above 2^53, where doubles are 2 apart, so it is held as
    // 12345678901234568.
    double const reals[] = {0.0,  -0.0, 0.1, 480.0, -3.5, 123456.75, 1.0 / 3.0, 1e300, -2.5e-300, 4.9e-324,
                            1e16, 1e17, 12345678901234567.0, 0.30000000000000004, std::numeric_limits<double>::max()};
    float const values[] = {0.0f, -0.0f, 37.5f, -100.0f, 0.1f, 37.503433f, 1.0f / 3.0f, 1e-40f, 99.99999f};
    std::uint64_t const frames[] = {0, 1, 63, 64, 1000, std::uint64_t{1} << 40, UINT64_MAX - 1, UINT64_MAX};
    std::vector<ScriptEvent> events;
    auto const add = [&events, &frames](ScriptEvent event) {
        // The size before the push is the event's index. With eight frames, events 0, 8, 16, 24
        // and 32 share frame 0, which gives the test ties whose order must be kept.
        event.frame = frames[events.size() % std::size(frames)];
        int const i = static_cast<int>(events.size());
        event.line = i % 3 == 0 ? 0 : i % 2 == 0 ? INT_MAX - i : i * 7919; // recorded, far apart, near
        events.push_back(event);
    };
    for (std::size_t i = 0; i < std::size(reals); ++i) {
        ScriptEvent pointer;
        pointer.kind = ScriptEvent::Kind::Pointer;
        pointer.pointer = static_cast<std::int32_t>(i % 3);
        pointer.x = reals[i];
        // Reads the table backwards, so the first pointer pairs 0.0 with the largest double.
        pointer.y = reals[std::size(reals) - 1 - i];
        add(pointer);
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ScriptEvent axis;
        axis.device = {DeviceEvent::Kind::AxisMoved, i % 2 == 0 ? UINT32_MAX : static_cast<std::uint32_t>(i),
                       i % 2 == 0 ? 0x64706458u : 0x78u, values[i]};
        add(axis);
    }
    for (std::uint32_t const code : {0u, 0x61u, 0x72676874u, UINT32_MAX}) {
        ScriptEvent key;
        key.device = {code % 2 == 0 ? DeviceEvent::Kind::KeyDown : DeviceEvent::Kind::KeyUp, 0, code, 0.0f};
        add(key);
        ScriptEvent button;
        DeviceEvent::Kind const kind = code % 2 == 0 ? DeviceEvent::Kind::ButtonUp : DeviceEvent::Kind::ButtonDown;
        // The complement puts both extremes in one event: code 0 is paired with UINT32_MAX, and
        // UINT32_MAX with 0.
        button.device = {kind, code, ~code, 0.0f};
        add(button);
    }
    for (bool const yes : {true, false}) {
        ScriptEvent prompt;
        prompt.kind = ScriptEvent::Kind::Prompt;
        prompt.yes = yes;
        add(prompt);
    }
    return events;
}

// Packed and read back, in frame order or sorted from any order, every event
// is the one given, to the bit; those of one frame keep their order.
TEST(PackedEventsTest, EveryValueReadsBackToTheBitInFrameOrder)
{
    std::vector<ScriptEvent> given = EventsOfEveryValue();
    std::vector<ScriptEvent> inOrder = given;
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](ScriptEvent const& a, ScriptEvent const& b) { return a.frame < b.frame; });

    PackedEvents appended;
    for (ScriptEvent const& event : inOrder) {
        appended.Append(event);
    }
    EXPECT_EQ(BitsOf(Unpacked(appended)), BitsOf(inOrder));

    for (bool const reversed : {false, true}) {
        std::vector<ScriptEvent> order = reversed ? std::vector<ScriptEvent>(inOrder.rbegin(), inOrder.rend()) : given;
        PackedEvents::Sorter sorter;
        for (ScriptEvent const& event : order) {
            sorter.Add(event);
        }
        // Sorts the order just fed, not inOrder: reversed input also reverses events of one frame,
        // so frame 0 must come out as 32, 24, 16, 8, 0.
        std::stable_sort(order.begin(), order.end(),
                         [](ScriptEvent const& a, ScriptEvent const& b) { return a.frame < b.frame; });
        EXPECT_EQ(BitsOf(Unpacked(sorter.Sorted())), BitsOf(order)) << (reversed ? "reversed" : "as given");
    }
}

} // namespace
