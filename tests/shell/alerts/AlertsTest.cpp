// The window's alerts, shown by a program of their own: a stand-in program
// (a shell script) plays the box, so what the presenter does with its answer,
// its failure and a quit shows without a display.
#include "shell/alerts/Alerts.h"

#include "shell/alerts/AlertText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/ProcessHelpers.h"
#include "support/TempDir.h"

#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using App::SDLAlertPresenter;

// A presenter whose box program runs the script; its arguments are $1...:
// --parent-pipe 3, then the box's kind, title, message and buttons.
SDLAlertPresenter Presenter(std::string const& script) { return SDLAlertPresenter({"/bin/sh", "-c", script, "box"}); }

// Polls until the alert is answered (the stand-ins end at once).
void PollUntilAnswered(SDLAlertPresenter& alerts, std::optional<bool> const& answer)
{
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answer && std::chrono::steady_clock::now() < until) {
        alerts.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A box program killed (or ending oddly) had shown its box: that is said,
// not that the box could not be shown.
TEST(AlertsTest, TheBoxProgramsButtonBecomesTheAnswerAndAFailureIsLoggedAndAnsweredNo)
{
    struct Case {
        char const* script;
        bool yes;
        char const* logged; // the start of the line logged; none when empty
    };
    for (Case const c :
         {Case{"exit 1", true, ""}, Case{"exit 0", false, ""},
          Case{"echo no display >&2; exit 2", false,
               "An alert could not be shown (answered No): Visit: Open the web site?: no display"},
          Case{"kill -9 $$", false,
               "An alert was ended before it was answered (its process was killed by SIGKILL): Visit: Open the web "
               "site?\n"},
          Case{"exit 5", false,
               "An alert was ended before it was answered (its process ended with exit status 5): Visit: Open the "
               "web site?\n"}}) {
        SDLAlertPresenter alerts = Presenter(c.script);
        std::optional<bool> answer;
        testing::internal::CaptureStdout();
        alerts.AskYesNo("Visit", "Open the web site?", [&](bool yes) { answer = yes; });
        EXPECT_TRUE(alerts.IsOpen()) << c.script;
        EXPECT_FALSE(answer) << "the main thread does not wait for the box";
        PollUntilAnswered(alerts, answer);
        std::string const output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer, c.yes) << c.script;
        EXPECT_FALSE(alerts.IsOpen());
        if (*c.logged == '\0') {
            EXPECT_EQ(output, "") << c.script;
        } else {
            EXPECT_THAT(output, testing::HasSubstr(c.logged)) << c.script;
        }
    }

    SDLAlertPresenter missing({"/nonexistent/rux-alert"});
    std::optional<bool> answer;
    testing::internal::CaptureStdout();
    missing.ShowError("Broken", [&](bool yes) { answer = yes; });
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("An alert could not be shown"));
    EXPECT_EQ(answer, false) << "answered at once";
}

// Nothing a box program prints reaches the game's own output, where it
// could come after the game's last line: only the game's log says what a
// box said, and only of a box that could not be shown.
TEST(AlertsTest, WhatABoxProgramPrintsNeverReachesTheGamesOutput)
{
    for (char const* script : {"echo shown; echo warned >&2; exit 0", "echo shown; echo warned >&2; exit 1",
                               "yes 'a flood of lines' | head -c 200000 >&2; exit 0"}) {
        SDLAlertPresenter alerts = Presenter(script);
        std::optional<bool> answer;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        alerts.AskYesNo("Visit", "Open the web site?", [&](bool yes) { answer = yes; });
        PollUntilAnswered(alerts, answer);
        std::string const printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_TRUE(answer) << script << ": the box never ended";
        EXPECT_EQ(printed, "") << script;
    }
}

// A box's title and text read as the lines do: what they echo (a folder's
// name from outside, a prompt's words from the game's data) is written out,
// a backslash doubled, so that a newline in it cannot split the box's text
// nor a reordering mark garble it; the paragraphs of an error stay apart.
TEST(AlertsTest, ABoxsTitleAndTextAreWrittenOutAsTheLinesAreParagraphByParagraph)
{
    TestSupport::TempDir dir;
    std::string const shown = dir.File("shown");
    // $4 and $5: the title and the message.
    SDLAlertPresenter alerts = Presenter("printf '%s|%s' \"$4\" \"$5\" > '" + shown + "'; exit 0");
    std::optional<bool> answer;
    alerts.AskYesNo("Go \x1b[2J", "to /a\nb\xe2\x80\x8f/c\\x0a?", [&](bool yes) { answer = yes; });
    PollUntilAnswered(alerts, answer);
    EXPECT_EQ(ShellTest::FileBytes(shown), "Go \\x1b[2J|to /a\\x0ab\\xe2\\x80\\x8f/c\\\\x0a?");

    answer.reset();
    alerts.ShowPrintedError("Rux", {"Level \"/a\n\nb\" is damaged.", "Progress kept in /d\\e."},
                            [&](bool yes) { answer = yes; });
    PollUntilAnswered(alerts, answer);
    EXPECT_EQ(ShellTest::FileBytes(shown), "Rux|Level \"/a\\x0a\\x0ab\" is damaged.\n\nProgress kept in /d\\\\e.");
}

// What the box program said of its failure is in the line, written out as
// the line is, once: two things it may say give two lines. The line break
// that ends what it said is left out; a flood is cut, its length said.
TEST(AlertsTest, WhatTheBoxProgramSaidOfItsFailureIsInTheLineWrittenOutOnce)
{
    struct Case {
        char const* printed; // by the box program, as printf's format
        std::string logged;
    };
    Case const cases[] = {
        {"no display\\n", "An alert could not be shown (answered OK): Error: Broken: no display\n"},
        {"a\\nb\\n", "An alert could not be shown (answered OK): Error: Broken: a\\x0ab\n"},
        {"a; b\\n", "An alert could not be shown (answered OK): Error: Broken: a; b\n"},
        {"a\\\\x0ab\\n", "An alert could not be shown (answered OK): Error: Broken: a\\\\x0ab\n"},
        {"a\\\\b\\n\\n", "An alert could not be shown (answered OK): Error: Broken: a\\\\b\\x0a\n"},
        {"%2000s",
         "An alert could not be shown (answered OK): Error: Broken: " + std::string(1000, ' ') + "... (2000 bytes)\n"},
    };
    for (Case const& c : cases) {
        SDLAlertPresenter alerts = Presenter(std::string("printf '") + c.printed + "' '' >&2; exit 2");
        std::optional<bool> answer;
        testing::internal::CaptureStdout();
        alerts.ShowError("Broken", [&](bool yes) { answer = yes; });
        PollUntilAnswered(alerts, answer);
        std::string const output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output.substr(output.find('\n') + 1), c.logged) << c.printed;
    }
}

// Texts that differ only in their spaces (runs of them, leading, trailing),
// line breaks or where their paragraphs split give boxes that differ,
// however narrow the screen wraps them, and lines that differ where a box
// is said not to be shown.
TEST(AlertsTest, TextsThatDifferOnlyInSpacesBreaksOrParagraphsGiveDifferentBoxesAndLines)
{
    std::vector<std::vector<std::string>> const texts = {
        {"/tmp/a b"},        {"/tmp/a  b"},   {"   /tmp/a b   "}, {"/tmp/a b "},        {" /tmp/a b"},
        {"/tmp/a\nb"},       {"/tmp/a\n b"},  {"/tmp/a\\x0ab"},   {"a b", "c"},         {"a", "b c"},
        {"a b c"},           {"a", "b", "c"}, {"a\n\nb", "c"},     {"a", "", "b", "c"},  {"a b\n", "c"},
        {"abcdefgh ijk"},    {"abcdefghijk"}, {"abcdefgh  ijk"},  {"abcdefgh", "ijk"},
    };
    std::set<std::string> lines;
    std::map<std::size_t, std::set<std::string>> boxes; // by the columns they are wrapped to
    for (std::vector<std::string> const& paragraphs : texts) {
        for (std::size_t const columns : {3, 8, 72}) {
            boxes[columns].insert(App::WrapAlertText(App::AlertMessage(paragraphs), columns));
        }
        SDLAlertPresenter alerts = Presenter("exit 2");
        std::optional<bool> answer;
        testing::internal::CaptureStdout();
        alerts.ShowPrintedError("Error", paragraphs, [&](bool yes) { answer = yes; });
        PollUntilAnswered(alerts, answer);
        lines.insert(testing::internal::GetCapturedStdout());
    }
    for (auto const& [columns, wrapped] : boxes) {
        EXPECT_EQ(wrapped.size(), texts.size()) << "boxes of " << columns << " columns read alike";
    }
    EXPECT_EQ(lines.size(), texts.size()) << "lines read alike";
}

// A title or message longer than a program's argument may be is cut, so
// that its box is still shown; the cut says how long the text was.
TEST(AlertsTest, AMessageTooLongToGiveTheBoxProgramIsCutAndItsBoxShown)
{
    TestSupport::TempDir dir;
    std::string const title = dir.File("title");
    std::string const message = dir.File("message");
    SDLAlertPresenter alerts =
        Presenter("printf '%s' \"$4\" > '" + title + "'; printf '%s' \"$5\" > '" + message + "'; exit 1");
    std::optional<bool> answer;
    testing::internal::CaptureStdout();
    alerts.ShowPrintedError(std::string(100000, '\x02'), {"First.", std::string(100000, '\x01'), "Third."},
                            [&](bool yes) { answer = yes; });
    PollUntilAnswered(alerts, answer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(answer, true) << "the box was not shown";
    std::string const shownTitle = ShellTest::FileBytes(title);
    EXPECT_LE(shownTitle.size(), App::MaxAlertMessageBytes);
    EXPECT_THAT(shownTitle, testing::StartsWith("\\x02\\x02"));
    EXPECT_THAT(shownTitle, testing::EndsWith("\\x02... (100000 bytes)"));
    std::string const shownMessage = ShellTest::FileBytes(message);
    EXPECT_LE(shownMessage.size(), App::MaxAlertMessageBytes);
    EXPECT_THAT(shownMessage, testing::StartsWith("First.\n\n\\x01\\x01"));
    EXPECT_THAT(shownMessage, testing::EndsWith("\\x01... (100000 bytes)"));
}

TEST(AlertsTest, BoxesComeOneAtATimeInOrderWithTheirOwnTexts)
{
    // The box answers yes exactly when its message says so.
    SDLAlertPresenter alerts = Presenter("test \"$5\" = yes && exit 1; exit 0");
    std::vector<std::string> answers;
    alerts.AskYesNo("First", "yes", [&](bool yes) { answers.push_back(std::string("first ") + (yes ? "yes" : "no")); });
    alerts.AskYesNo("Second", "no", [&](bool yes) { answers.push_back(std::string("second ") + (yes ? "yes" : "no")); });
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answers.size() < 2 && std::chrono::steady_clock::now() < until) {
        alerts.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_THAT(answers, testing::ElementsAre("first yes", "second no"));
}

TEST(AlertsTest, AQuitClosesTheOpenBoxAndAnswersEveryAlertNo)
{
    // A box nobody answers.
    SDLAlertPresenter alerts = Presenter("exec sleep 600");
    std::vector<bool> answers;
    testing::internal::CaptureStdout();
    alerts.AskYesNo("Reset", "Clear all progress?", [&](bool yes) { answers.push_back(yes); });
    alerts.ShowError("Broken", [&](bool yes) { answers.push_back(yes); });
    // The box stays open however often the main thread looks.
    for (int pass = 0; pass < 20; ++pass) {
        alerts.Poll();
    }
    EXPECT_TRUE(alerts.IsOpen());
    EXPECT_TRUE(answers.empty());

    alerts.CloseAll();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(alerts.IsOpen());
    EXPECT_THAT(answers, testing::ElementsAre(false, false));
}

// Whether the process is gone (or a zombie waiting for init to reap it).
bool ProcessEnded(pid_t pid)
{
    std::string const stat = ShellTest::FileBytes("/proc/" + std::to_string(pid) + "/stat");
    auto const close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0 || stat.compare(close + 1, 3, " X ") == 0;
}

// SDL's X11 box is drawn by a child the box program forks: the stand-in does
// the same, with a child that ignores SIGTERM, and a quit must end both.
TEST(AlertsTest, AQuitEndsTheBoxProgramsWholeProcessGroup)
{
    TestSupport::TempDir dir;
    std::string const pidFile = dir.File("drawer.pid");
    SDLAlertPresenter alerts =
        Presenter("(trap '' TERM; exec sleep 600) & echo $! > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" +
                  pidFile + "'; wait");
    alerts.ShowError("Broken", [](bool) {});
    std::string pidText;
    ASSERT_TRUE(ShellTest::WaitFor(
        [&] {
            pidText = ShellTest::FileBytes(pidFile);
            return !pidText.empty();
        },
        std::chrono::seconds(30)));
    pid_t const drawer = static_cast<pid_t>(std::stoi(pidText));
    ASSERT_FALSE(ProcessEnded(drawer));

    alerts.CloseAll();
    EXPECT_TRUE(ShellTest::WaitFor([&] { return ProcessEnded(drawer); }, std::chrono::seconds(10)))
        << "the box's drawing child outlived the quit";
    ::kill(drawer, SIGKILL); // never left behind by a failing run
}

} // namespace
