/*
 * Checks the text form of an input script: how lines become events, how events become lines again,
 * and how a frame's events reach a running game. Most tests push text through Parse and compare
 * either the event fields or the lines that FormatLine gives back, so reading and writing check
 * each other. Events are expected sorted by frame, with the written order kept inside a frame, and
 * the lookups by frame and by prompt number rest on that order. The two fixture tests go further
 * and queue a script into a shell, where a prompt line is accepted once its prompt has opened.
 * Refusals are compared by their message text, which makes the wording and the line numbers part
 * of what is tested.
 */
#include "shell/script/InputScript.h"

#include "engine/core/KeyboardInput.h"
#include "shell/ShellFakes.h"
#include "shell/window/SDLInput.h"
#include "support/TempDir.h"
#include "util/FourCC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using App::DeviceEvent;
using App::InputScript;
using App::InputScriptError;
using App::ScriptEvent;

// Gives the number a DeviceEvent carries as its code for a key or axis name, so that expectations
// can be written with the same names the scripts use.
std::uint32_t Code(char const* name) { return ZUtil::FourCC(name).GetValue(); }

// Reads a script from memory under the name play.txt. The name is what parse errors begin with, so
// the expected messages further down depend on it.
InputScript Parse(std::string const& text)
{
    std::istringstream in(text);
    return InputScript::Parse(in, "play.txt");
}

// The last pointer line is written after the lines of frame 50 but belongs to frame 12. It must
// therefore come out as the third event, behind the two pointer lines of frame 12 and ahead of the
// key of frame 30.
TEST(InputScriptTest, EveryKindOfEventIsReadInFrameOrder)
{
    InputScript const script = Parse("# a comment line\n"
                                     "\n"
                                     "30 key spc down   # jump\n"
                                     "  12 pointer down 100.5 20\n"
                                     "12 pointer move 101 22\n"
                                     "31 key spc up\n"
                                     "40 button 1 3 down\n"
                                     "41 button 1 3 up\n"
                                     "50 axis 0 x -100\n"
                                     "50 axis 0 dpdY 37.5\n"
                                     "12 pointer up 101 22\n"
                                     "60 prompt yes\n"
                                     "61 prompt no\n");
    auto const& events = script.GetEvents();
    // Thirteen lines of text carry fewer events than that: the comment line and the blank line
    // yield none, and a comment after an event is dropped without harming the event.
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[0].frame, 12u);
    EXPECT_EQ(events[0].kind, ScriptEvent::Kind::Pointer);
    // The pointer field numbers the action: 0 for down, 1 for move and 2 for up, as this and the
    // next two events show.
    EXPECT_EQ(events[0].pointer, 0);
    EXPECT_DOUBLE_EQ(events[0].x, 100.5);
    EXPECT_DOUBLE_EQ(events[0].y, 20.0);
    EXPECT_EQ(events[1].pointer, 1);
    EXPECT_EQ(events[2].pointer, 2) << "a later line of the same frame comes after the others";
    // The fields are the kind, the device number, the code and the value. A key line names no
    // device and yields device 0. A button line gives both numbers, so "button 1 3 down" is device
    // 1, code 3. The value is 0 except for an axis.
    EXPECT_EQ(events[3].device, (DeviceEvent{DeviceEvent::Kind::KeyDown, 0, Code("spc"), 0.0f}));
    EXPECT_EQ(events[4].device, (DeviceEvent{DeviceEvent::Kind::KeyUp, 0, Code("spc"), 0.0f}));
    EXPECT_EQ(events[5].device, (DeviceEvent{DeviceEvent::Kind::ButtonDown, 1, 3, 0.0f}));
    EXPECT_EQ(events[6].device, (DeviceEvent{DeviceEvent::Kind::ButtonUp, 1, 3, 0.0f}));
    EXPECT_EQ(events[7].device, (DeviceEvent{DeviceEvent::Kind::AxisMoved, 0, Code("x"), -100.0f}));
    EXPECT_EQ(events[8].device, (DeviceEvent{DeviceEvent::Kind::AxisMoved, 0, Code("dpdY"), 37.5f}));
    EXPECT_EQ(events[9].kind, ScriptEvent::Kind::Prompt);
    EXPECT_TRUE(events[9].yes);
    EXPECT_FALSE(events[10].yes);
}

// Enough lines that an unstable sort would reorder the lines of a frame.
TEST(InputScriptTest, AScriptWrittenBackwardsIsReadInFrameOrderKeepingTheOrderWithinAFrame)
{
    std::string text;
    int const frames = 1000;
    // Frames are written from 999 down to 0, four lines each, so the parser has to turn the whole
    // file round while leaving each group of four as it was.
    for (int frame = frames - 1; frame >= 0; --frame) {
        std::string const f = std::to_string(frame);
        text += f + " key a down\n" + f + " pointer move " + f + " 1\n" + f + " key a up\n" + f + " prompt no\n";
    }
    InputScript const script = Parse(text);
    auto const& events = script.GetEvents();
    ASSERT_EQ(events.size(), 4u * frames);
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].frame, i / 4) << "event " << i;
        // Frame f is written after 999 - f groups of four lines, and lines count from 1. For i = 0
        // the frame is 0 and the line is 4 * 999 + 0 + 1 = 3997; for i = 3999 the frame is 999 and
        // the line is 0 + 3 + 1 = 4.
        ASSERT_EQ(events[i].line, static_cast<int>(4 * (frames - 1 - events[i].frame) + i % 4 + 1))
            << "the lines of frame " << events[i].frame << " come in the order written";
    }
}

// Whatever their values, at the ends of their ranges and in any frame
// order, events read back as they were written.
TEST(InputScriptTest, EventsKeepTheirValuesWhateverTheyAre)
{
    // The result is compared as text, so each line must already be spelled the way FormatLine
    // writes it, as in -1e+300. The first frame number is the largest a 64-bit unsigned integer
    // holds, and the button and axis numbers reach the 32-bit limit.
    std::vector<std::string> const lines = {
        "18446744073709551615 key U+1F600 up", "0 button 4294967295 4294967295 down", "7 axis 4294967295 dpdY -99.5",
        "3 pointer up -1e+300 2.5e-300",        "9 prompt yes",                        "0 key rght down",
    };
    std::string text;
    for (std::string const& line : lines) {
        text += line + "\n";
    }
    std::vector<std::string> read;
    for (ScriptEvent const& event : Parse(text).GetEvents()) {
        read.push_back(InputScript::FormatLine(event));
    }
    // Indexes 1 and 5 are both frame 0 and keep their written order. Then come frames 3, 7 and 9,
    // and last the highest frame, which was written first.
    EXPECT_THAT(read, testing::ElementsAre(lines[1], lines[5], lines[3], lines[2], lines[4], lines[0]));
}

// A script of many events, written out of frame order, is found frame by
// frame and prompt by prompt wherever its events lie: a frame's events, the
// n-th prompt line, the events before an end, and a prompt line that comes
// before its prompt opens.
class LongInputScriptTest : public ShellTest::ShellFixture {};

TEST_F(LongInputScriptTest, EachFrameAndPromptIsFoundWhereverItLies)
{
    // Frames 0 to 599 in an order of their own; each has a key and a pointer
    // event, every seventh a prompt, and every fifth nothing.
    struct Written {
        std::uint64_t frame;
        // Counted from 1, as the parser counts. One record is pushed for each line of text, so the
        // number of records so far plus one is the line.
        int line;
        bool prompt;
    };
    std::vector<Written> written;
    std::string text;
    for (std::uint64_t i = 0; i < 600; ++i) {
        // 257 and 600 share no factor, so the products run through each frame from 0 to 599
        // exactly once, in a scattered order: 0, 257, 514, 171 and so on.
        std::uint64_t const frame = i * 257 % 600;
        if (frame % 5 == 0) {
            continue;
        }
        std::string const f = std::to_string(frame);
        text += f + " key a down\n" + f + " pointer move " + f + ".5 1\n";
        written.push_back({frame, static_cast<int>(written.size()) + 1, false});
        written.push_back({frame, static_cast<int>(written.size()) + 1, false});
        // Frames divisible by 5 were skipped above, so a prompt lands on 7, 14, 21, 28 and 42 but
        // not on 35. No frame gets more than one prompt, which the search by frame below relies
        // on.
        if (frame % 7 == 0) {
            text += f + (frame % 2 == 0 ? " prompt yes\n" : " prompt no\n");
            written.push_back({frame, static_cast<int>(written.size()) + 1, true});
        }
    }
    // Builds the expected order independently of the parser. The sort must be stable, because the
    // two or three records of one frame compare equal and have to stay in line order.
    std::stable_sort(written.begin(), written.end(),
                     [](Written const& a, Written const& b) { return a.frame < b.frame; });
    InputScript const script = Parse(text);

    std::vector<ScriptEvent> const events = script.GetEvents();
    ASSERT_EQ(events.size(), written.size());
    std::vector<Written> prompts;
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].frame, written[i].frame) << i;
        ASSERT_EQ(events[i].line, written[i].line) << i;
        if (written[i].prompt) {
            prompts.push_back(written[i]);
        }
    }
    for (std::size_t n = 0; n < prompts.size(); ++n) {
        // Prompts are numbered from 0 in frame order, not in the order of the lines in the text.
        // Asking one past the last gives an empty optional instead of an error.
        std::optional<ScriptEvent> const prompt = script.GetPrompt(n);
        ASSERT_TRUE(prompt) << n;
        EXPECT_EQ(prompt->line, prompts[n].line) << n;
    }
    EXPECT_FALSE(script.GetPrompt(prompts.size()).has_value());

    Create();
    std::size_t opened = 0; // prompts before the frame
    // The count goes one past the last possible frame, 599, so that the end is also tried where it
    // cuts nothing off.
    for (std::uint64_t frame = 0; frame <= 600; ++frame) {
        auto const before = [frame](Written const& w) { return w.frame < frame; };
        // SetEnd drops the events at or after the end, so each round works on a copy and leaves
        // the script whole for the next frame.
        InputScript ended = script;
        ended.SetEnd(frame);
        auto const kept = static_cast<std::size_t>(std::count_if(written.begin(), written.end(), before));
        EXPECT_EQ(ended.GetEventCount(), kept) << "ended at " << frame;
        auto const first =
            std::find_if(prompts.begin(), prompts.end(), [frame](Written const& w) { return w.frame == frame; });
        if (first == prompts.end()) {
            continue;
        }
        try {
            // The third argument is how many prompts have opened so far. Frame 7 holds prompt 0:
            // with a count of 0 that prompt is still closed and the call must throw, and with a
            // count of 1 the same call must pass.
            script.QueueFrame(frame, *m_Shell, opened);
            ADD_FAILURE() << "frame " << frame << ": a prompt line before its prompt opened was queued";
        } catch (InputScriptError const& error) {
            // The error must point at the prompt's line, not the frame's first line. In this text
            // the prompt is the third line of its frame.
            EXPECT_THAT(ZUtil::MessageOf(error), testing::StartsWith("play.txt:" + std::to_string(first->line) + ": "));
        }
        ++opened;
        EXPECT_NO_THROW(script.QueueFrame(frame, *m_Shell, opened)) << frame;
    }
    EXPECT_EQ(opened, prompts.size());
}

// A frame of more events than the shell holds at once reaches the game whole
// before its update, as one queued at once would: its pointer events in
// order, then its keys in order, then its answer; the frames around it too.
// The shell takes it a piece at a time.
TEST_F(LongInputScriptTest, ABurstInOneFrameReachesTheGameWholeAndInOrderAPieceAtATime)
{
    std::uint32_t const a = Code("a");
    std::string const pointer = std::to_string(reinterpret_cast<std::uintptr_t>(App::MousePointerIdentity()));
    std::string text = "0 key b down\n";
    std::vector<std::string> pointers;
    std::vector<std::string> keys;
    // Ten events more than two full pieces, so the frame cannot fit in two takes and a third,
    // partly filled one is needed.
    std::size_t const burst = 2 * InputScript::PieceEvents + 10;
    for (std::size_t i = 0; i < burst; ++i) {
        // The answer is written in the middle of the burst, yet it is expected after all the
        // pointer and key events, since the game hears a frame's input by kind and not by line.
        if (i == burst / 2) {
            text += "1 prompt yes\n";
        }
        // Every third event is a pointer move and the rest are keys, so the two kinds are mixed in
        // the text but gathered in separate lists here. A move carries i as its x, which makes a
        // lost or swapped move show.
        if (i % 3 == 0) {
            text += "1 pointer move " + std::to_string(i) + " 1\n";
            pointers.push_back("Moved " + pointer + " " + std::to_string(i) + ",1");
        } else {
            text += std::string("1 key a ") + (i % 2 == 0 ? "down\n" : "up\n");
            keys.push_back((i % 2 == 0 ? "KeyDown " : "KeyUp ") + std::to_string(a));
        }
    }
    text += "2 key c down\n";
    InputScript const script = Parse(text);

    std::size_t largestTake = 0; // game thread only
    // The largest 64-bit value stands for "nothing queued yet", so frame 0 differs from it and is
    // queued. After that, a further call of the hook for the same frame does not queue its events
    // a second time.
    std::uint64_t queued = ~std::uint64_t{0};
    App::FrameHooks hooks;
    hooks.beforeFrame = [&](std::uint64_t frame) {
        // The script has events in frames 0, 1 and 2, so the run ends at the first frame with
        // nothing left to play.
        if (frame == 3) {
            m_Shell->EndRun();
        } else if (frame != queued) {
            script.QueueFrame(frame, *m_Shell);
            queued = frame;
        }
    };
    // Records the largest number of touches and device events handed over in one take. Prompt
    // answers are not counted.
    hooks.inputTaken = [&largestTake](std::uint64_t, App::FrameInput const& input) {
        largestTake = std::max(largestTake, input.touches.size() + input.devices.size());
    };
    ASSERT_TRUE(PlayUntilTheRunEnds(hooks));
    EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);

    std::vector<std::string> expected{"KeyDown " + std::to_string(Code("b")), "Update"};
    expected.insert(expected.end(), pointers.begin(), pointers.end());
    expected.insert(expected.end(), keys.begin(), keys.end());
    // One Update is expected for each of the three frames. The burst may take several pieces, but
    // no Update may come between them.
    expected.insert(expected.end(), {"PromptYes", "Update", "KeyDown " + std::to_string(Code("c")), "Update"});
    std::vector<std::string> heard;
    for (std::string const& call : m_Log.Take()) {
        // An update that reports another number of steps does not match this prefix and is left
        // out, so the list comes up short and the comparison fails. Calls unrelated to input or
        // updates are ignored.
        if (call.rfind("Update steps=1 ", 0) == 0) {
            heard.push_back("Update");
        } else if (call.rfind("Moved", 0) == 0 || call.rfind("Key", 0) == 0 || call.rfind("Prompt", 0) == 0) {
            heard.push_back(call);
        }
    }
    // Compared as a plain truth value, so a failure reports the two sizes instead of printing both
    // long lists.
    EXPECT_TRUE(heard == expected) << heard.size() << " calls heard of " << expected.size();
    EXPECT_LE(largestTake, InputScript::PieceEvents) << "a frame taken whole";
}

// Add places an event by its frame, behind those already held for that frame. It accepts events in
// any order, not just at the end.
TEST(InputScriptTest, AnEventAddedAloneGoesAfterTheOthersOfItsFrame)
{
    InputScript const written = Parse("2 key a down\n2 key a up\n5 key b down\n");
    InputScript added;
    for (ScriptEvent const& event : written.GetEvents()) {
        added.Add(event); // in order, as a recording adds
    }
    EXPECT_EQ(added.GetEvents(), written.GetEvents());
    for (char const* line : {"1 key c down", "2 key c down", "9 key d down", "5 key e down"}) {
        added.Add(Parse(std::string(line) + "\n").GetEvents()[0]);
    }
    std::vector<std::string> lines;
    for (ScriptEvent const& event : added.GetEvents()) {
        lines.push_back(InputScript::FormatLine(event));
    }
    EXPECT_THAT(lines, testing::ElementsAre("1 key c down", "2 key a down", "2 key a up", "2 key c down",
                                            "5 key b down", "5 key e down", "9 key d down"));
}

// Covers each kind of event in one write and read. The header written at the top has to pass
// through the parser without producing an event, or the lists would differ.
TEST(InputScriptTest, AWrittenScriptReadsBackAsTheSameEvents)
{
    InputScript const script = Parse("3 key a down\n4 key rght up\n5 button 0 7 down\n6 axis 2 v 12.25\n"
                                     "7 pointer down 0.125 639\n8 prompt no\n");
    std::ostringstream out;
    script.Write(out);
    EXPECT_EQ(out.str().rfind(InputScript::Header(), 0), 0u) << "the format is explained at the top";
    EXPECT_EQ(Parse(out.str()).GetEvents(), script.GetEvents());
}

// A script's end line ends its run before that frame; it is written last,
// read back, and stands after every event: an event it would cut off, or a
// second end, is refused naming its line.
TEST(InputScriptTest, AScriptEndsWhereItsEndLineSays)
{
    // The end line may stand anywhere in the text. Frame 4 is written after it but lies before
    // frame 90, so it is kept.
    InputScript const script = Parse("3 key a down\n90 end   # the recording stopped here\n4 key a up\n");
    EXPECT_EQ(script.GetEnd(), std::optional<std::uint64_t>(90));
    EXPECT_EQ(script.GetEvents().size(), 2u);
    EXPECT_EQ(Parse("3 key a down\n").GetEnd(), std::nullopt) << "a script with no end line runs on";

    std::ostringstream out;
    script.Write(out, "Recorded with level seed 7: replay it with --seed 7.");
    std::string const text = out.str();
    EXPECT_THAT(text, testing::EndsWith("\n# Recorded with level seed 7: replay it with --seed 7.\n"
                                        "3 key a down\n4 key a up\n90 end\n"));
    InputScript const read = Parse(text);
    // Behind the header and the note the same events stand on later lines than in the first text,
    // and they still compare equal.
    EXPECT_EQ(read.GetEvents(), script.GetEvents());
    EXPECT_EQ(read.GetEnd(), script.GetEnd());

    struct Case {
        char const* text;
        char const* message;
    };
    Case const cases[] = {
        {"3 key a down\n3 end\n", "play.txt:1: frame 3 comes at or after the script's end (line 2: frame 3), so "
                                   "its event would never be played"},
        {"10 end\n3 key a down\n12 key a up\n", "play.txt:3: frame 12 comes at or after the script's end (line 1: "
                                                "frame 10), so its event would never be played"},
        {"10 end\n20 end\n", "play.txt:2: a script ends once: its end is on line 1"},
    };
    for (Case const& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (InputScriptError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }

    // A recording ends where its run ended: what came after reached no frame.
    InputScript recorded = Parse("3 key a down\n5 key a up\n6 key b down\n");
    // Unlike an end line in a text, SetEnd does not refuse the events it cuts off. Frame 6 equals
    // the end and is dropped, while frames 3 and 5 stay.
    recorded.SetEnd(6);
    EXPECT_EQ(recorded.GetEvents().size(), 2u);
    EXPECT_EQ(recorded.GetEnd(), std::optional<std::uint64_t>(6));
}

// Each refusal must quote the word at fault or the expected form of the line. A bad frame number
// is reported first, even where the rest of the line is a plain end.
TEST(InputScriptTest, BadLinesAreRefusedNamingTheFileAndLine)
{
    struct Case {
        char const* line;
        char const* message;
    };
    // "nan" needs its own case beside 101, because it compares false with both limits and a test
    // for being beyond them would let it through.
    Case const cases[] = {
        {"x key a down", "play.txt:2: \"x\" is not a valid frame number"},
        {"-1 key a down", "play.txt:2: \"-1\" is not a valid frame number"},
        {"5", "play.txt:2: an event is missing after the frame number"},
        {"5 jump", "play.txt:2: unknown event \"jump\" (key, button, axis, pointer, prompt or end)"},
        {"5 end now", "play.txt:2: expected \"FRAME end\""},
        {"x end", "play.txt:2: \"x\" is not a valid frame number"},
        {"5 key toolong down", "play.txt:2: \"toolong\" is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, U+00F6...)"},
        {"5 key zzz down", "play.txt:2: \"zzz\" is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, U+00F6...)"},
        {"5 key rgt down", "play.txt:2: \"rgt\" is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, U+00F6...)"},
        {"5 key X down", "play.txt:2: \"X\" is not a key name (a, 1, spc, ret, esc, up, down, left, rght, f1, U+00F6...)"},
        {"5 axis 0 w 1", "play.txt:2: \"w\" is not an axis name (x, y, z, r, u, v, dpdX or dpdY)"},
        {"5 key a \x1b[2J\x07", "play.txt:2: a key goes \"down\" or \"up\", not \"\x1b[2J\x07\""},
        {"5 key a sideways", "play.txt:2: a key goes \"down\" or \"up\", not \"sideways\""},
        {"5 key a", "play.txt:2: expected \"FRAME key NAME down|up\""},
        {"5 button 0 x down", "play.txt:2: \"x\" is not a valid button number"},
        {"5 axis 0 x 101", "play.txt:2: an axis value lies between -100 and 100"},
        {"5 axis 0 x nan", "play.txt:2: an axis value lies between -100 and 100"},
        {"5 pointer tap 1 2", "play.txt:2: a pointer goes \"down\", \"move\" or \"up\", not \"tap\""},
        {"5 pointer down 1 inf", "play.txt:2: a pointer position is a finite number of pixels"},
        {"5 pointer down 1", "play.txt:2: expected \"FRAME pointer down|move|up X Y\""},
        {"5 prompt maybe", "play.txt:2: a prompt is answered \"yes\" or \"no\", not \"maybe\""},
    };
    for (Case const& c : cases) {
        try {
            Parse(std::string("1 key a down\n") + c.line + "\n");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (InputScriptError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A file that cannot be opened raises the same exception type as a bad line, so callers can
    // catch one type for both.
    EXPECT_THROW(InputScript::Load("/nonexistent/script.txt"), InputScriptError);
}

// A script is read a piece of 16 KiB at a time: a comment that runs on
// into the next piece is a comment there too, whatever it holds.
TEST(InputScriptTest, ACommentLongerThanAReadPieceIsACommentToItsEnd)
{
    // Longer than one 16 KiB piece (16384 bytes). The first comment opens at byte 14 and the words
    // "20 key b down" start at byte 20015, in the second piece. The second comment likewise
    // carries "21 key b down" into the third.
    std::string const padding(20000, ' ');
    std::string const text = "10 key a down #" + padding + "20 key b down\n"
                             "#" + padding + "21 key b down\n"
                             "30 key a up\n";
    TestSupport::TempDir dir;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file.
    std::ofstream(dir.File("play.txt"), std::ios::binary) << text;
    for (bool const fromTheFile : {false, true}) {
        SCOPED_TRACE(fromTheFile ? "loaded" : "parsed");
        std::vector<ScriptEvent> const events =
            (fromTheFile ? InputScript::Load(dir.File("play.txt")) : Parse(text)).GetEvents();
        std::vector<std::string> lines;
        for (ScriptEvent const& event : events) {
            lines.push_back(InputScript::FormatLine(event));
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"10 key a down", "30 key a up"}));
    }
}

// The docs' cap: a script of 64 MiB is read, one a byte longer refused
// unread, naming the cap.
TEST(InputScriptTest, AScriptOf64MiBIsReadAndOneAByteLongerRefused)
{
    constexpr off_t Cap = 64 << 20;
    TestSupport::TempDir dir;
    std::string const path = dir.File("play.txt");
    std::ofstream(path, std::ios::binary) << "1 key a down\n#"; // the rest a comment, of zero bytes
    // Growing a file with truncate fills the new part with zero bytes, so the size is reached
    // without writing 64 MiB. The zero bytes follow the # and contain no newline, which leaves a
    // single event.
    ASSERT_EQ(::truncate(path.c_str(), Cap), 0);
    EXPECT_EQ(InputScript::Load(path).GetEvents().size(), 1u);
    ASSERT_EQ(::truncate(path.c_str(), Cap + 1), 0);
    try {
        InputScript::Load(path);
        ADD_FAILURE() << "a script past the cap was read";
    } catch (InputScriptError const& error) {
        EXPECT_EQ(std::string(error.what()), path + ": cannot be read: it is larger than 67108864 bytes");
    }
}

// Takes each key code the window could turn into an engine key, writes it as a recording would,
// and checks that the parser accepts the line.
TEST(InputScriptTest, EveryKeyTheWindowSendsCanBeNamedInAScript)
{
    std::vector<SDL_Keycode> keys;
    for (SDL_Keycode key = 0; key < 0x3000; ++key) {
        keys.push_back(key);
    }
    for (SDL_Keycode key : {0xFFFF, 0x10000, 0x1F600, 0x10FFFF}) {
        keys.push_back(key);
    }
    // Keys without a character have codes derived from their scancode, far above the ranges tried
    // so far, so they are added separately.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        keys.push_back(SDL_SCANCODE_TO_KEYCODE(scancode));
    }
    int named = 0;
    for (SDL_Keycode const key : keys) {
        std::uint32_t const code = App::EngineKeyFromSDL(key);
        // Zero means the window sends nothing for this key, so there is nothing a recording could
        // hold.
        if (code == 0) {
            continue;
        }
        ScriptEvent event;
        event.device = {DeviceEvent::Kind::KeyDown, 0, code, 0.0f};
        std::string const line = InputScript::FormatLine(event);
        EXPECT_NO_THROW(Parse(line + "\n")) << "a recorded key does not replay: " << line;
        ++named;
    }
    // Guards against an empty pass: if the conversion returned 0 for everything, the loop would
    // check nothing and still succeed.
    EXPECT_GT(named, 100);
}

// A key of another layout (ö, ß, ², я) is written as its character's code
// point, and only in that one spelling is it read back.
TEST(InputScriptTest, KeysBeyondAsciiAreWrittenAsCodePointsAndReadBackInThatSpellingOnly)
{
    struct Case {
        char32_t character;
        char const* name;
    };
    // The number is written in upper-case hexadecimal, padded to four digits and no further: 0xF6
    // becomes U+00F6, while 0x1F600 already has five digits and gets no padding.
    Case const cases[] = {{0xF6, "U+00F6"}, {0xDF, "U+00DF"}, {0xB2, "U+00B2"}, {0x44F, "U+044F"}, {0x1F600, "U+1F600"}};
    for (Case const& c : cases) {
        // The kind is left at its default, which has to be the device kind for FormatLine to write
        // a key line.
        ScriptEvent event;
        event.frame = 7;
        event.device = {DeviceEvent::Kind::KeyUp, 0, ZEngine::KeyboardInput::CharacterKey(c.character), 0.0f};
        std::string const line = InputScript::FormatLine(event);
        EXPECT_EQ(line, std::string("7 key ") + c.name + " up");
        EXPECT_THAT(Parse(line + "\n").GetEvents(), testing::ElementsAre(event)) << line;
    }
    // ASCII keys keep their names; other spellings of a code point, and code
    // points that are no key's character, are no key names.
    EXPECT_EQ(Parse("1 key a down\n").GetEvents()[0].device.code, Code("a"));
    // The refused names are wrong in spelling (lower case, missing or extra digits, a sign,
    // trailing text) or in value: U+0041 is ASCII, U+0085 a control character, U+D800 a surrogate,
    // and U+110000 lies past the last code point.
    for (char const* name : {"U+00f6", "U+F6", "U+0F6", "U+000F6", "u+00F6", "U+00F6x", "U+-0F6", "U+0041", "U+0085",
                             "U+D800", "U+110000", "U+", "U+FFFFFFFF"}) {
        EXPECT_THROW(Parse(std::string("1 key ") + name + " down\n"), InputScriptError) << name;
    }
}

TEST(InputScriptTest, AScriptThatIsNotARegularFileIsRefusedUnread)
{
    // /dev/zero never ends: read line by line it would fill the memory.
    try {
        InputScript::Load("/dev/zero");
        ADD_FAILURE() << "/dev/zero was read as a script";
    } catch (InputScriptError const& error) {
        // No line was read, so the message carries the path alone, without a line number.
        EXPECT_STREQ(error.what(), "/dev/zero: cannot be read: it is not a regular file");
    }
}

// FromFrameInput is the recording side: it lists a frame's touches first, then its device events,
// then its prompt answers, and gives them all the frame number passed in.
TEST(InputScriptTest, RecordedFrameInputBecomesEventsOfThatFrame)
{
    App::FrameInput input;
    App::TouchEvent touch;
    touch.type = App::TouchEvent::Kind::Began;
    touch.x = 4;
    touch.y = 5;
    input.touches.push_back(touch);
    // The position is left over from the first touch, so if this one were converted too it would
    // show up as a fifth event.
    touch.type = App::TouchEvent::Kind::CancelAll; // a cancel-all is not the mouse's
    input.touches.push_back(touch);
    input.devices.push_back({DeviceEvent::Kind::KeyDown, 0, Code("up"), 0.0f});
    input.promptYes = true;
    input.promptNo = true;
    auto const events = InputScript::FromFrameInput(9, input);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(InputScript::FormatLine(events[0]), "9 pointer down 4 5");
    // The first "up" is the name of the key and "down" is what happens to it.
    EXPECT_EQ(InputScript::FormatLine(events[1]), "9 key up down");
    // Both answers are set in one frame to fix their order: no comes before yes, although yes was
    // set first.
    EXPECT_EQ(InputScript::FormatLine(events[2]), "9 prompt no") << "in the order the game hears them";
    EXPECT_EQ(InputScript::FormatLine(events[3]), "9 prompt yes");
}

} // namespace
