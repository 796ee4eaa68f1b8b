#include "shell/alerts/Alerts.h"

#include "shell/alerts/AlertText.h"
#include "shell/files/AtomicFile.h"
#include "shell/files/ProgramFolder.h"
#include "shell/script/InputScript.h"
#include "util/ChildLaunch.h"
#include "util/Log.h"
#include "util/ResourceLimit.h"
#include "util/Thread.h"

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include <thread>
#include <utility>

namespace App {

namespace {

// What the box program's exit status means.
constexpr int CancelPressed = 0;
constexpr int OtherPressed = 1;
constexpr int NotShown = 2;

// The descriptor on which the box program finds the pipe it watches.
constexpr int ParentPipeFd = 3;

// How long a closed box program may take to end before it is killed.
constexpr auto CloseGrace = std::chrono::milliseconds(500);

// How much of what a box program prints is kept to be logged.
constexpr std::size_t MaxBoxSaid = 1000;

// What starts the line of each paragraph of a box after the first, where
// the box's line says it was not answered.
constexpr char const* ContinuedParagraph = "  ";

// What a box program printed, the line break that ends its last line left
// out; the rest as it came (the line it goes into is written out), cut
// short at what was kept of it, its whole length said.
std::string WhatItSaid(std::string said, std::size_t bytes)
{
    if (bytes > said.size()) {
        return said + "... (" + std::to_string(bytes) + " bytes)";
    }
    if (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    return said;
}

// The start of the line of a box that could not be shown: it says the
// answer taken for it, its cancel button's.
std::string NotShownLine(std::string const& cancel) { return "An alert could not be shown (answered " + cancel + ")"; }

// Why a box program's end left its box unanswered: it could not show it,
// or it was ended first, which is not said to be a box that was not shown.
std::string WhyUnanswered(ZUtil::ChildEnd const& end, std::string const& cancel)
{
    if (end.ExitedWith(NotShown)) {
        return NotShownLine(cancel);
    }
    std::string how = "the system did not say how";
    if (end.kind == ZUtil::ChildEnd::Kind::Signalled) {
        char const* const name = ::sigabbrev_np(end.code);
        how = "its process was killed by " +
              (name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(end.code));
    } else if (end.kind == ZUtil::ChildEnd::Kind::Exited) {
        how = "its process ended with exit status " + std::to_string(end.code);
    }
    return "An alert was ended before it was answered (" + how + ")";
}

} // namespace

SDLAlertPresenter::~SDLAlertPresenter() { CloseAll(); }

std::string SDLAlertPresenter::BoxProgram() { return HelperProgram("rux-alert"); }

void SDLAlertPresenter::AskYesNo(std::string const& title, std::string const& message, Answer const& answer)
{
    Show({"information", title, {message}, {"No", "Yes"}, answer});
}

void SDLAlertPresenter::ShowError(std::string const& message, Answer const& answer)
{
    ZUtil::Log("Error: " + message);
    ShowPrintedError("Error", {message}, answer);
}

void SDLAlertPresenter::ShowPrintedError(std::string const& title, std::vector<std::string> const& paragraphs,
                                         Answer const& answer)
{
    Show({"error", title, paragraphs, {"OK"}, answer});
}

void SDLAlertPresenter::Show(Box box)
{
    m_Waiting.push_back(std::move(box));
    if (!IsOpen()) {
        OpenNext();
    }
}

void SDLAlertPresenter::OpenNext()
{
    while (!IsOpen() && !m_Waiting.empty()) {
        Box const& box = m_Waiting.front();
        std::vector<std::string> argv = m_Command;
        // The title is written out and cut as a message of one paragraph is.
        argv.insert(argv.end(), {"--parent-pipe", std::to_string(ParentPipeFd), box.kind, AlertMessage({box.title}),
                                 AlertMessage(box.paragraphs)});
        argv.insert(argv.end(), box.buttons.begin(), box.buttons.end());
        // The box goes when this program ends, however it ends (kill -9
        // too): only this program holds the pipe's write end (close-on-exec,
        // so no other child inherits it), and the box program ends its box
        // when it reads the end of the pipe.
        // The box program's output goes to a pipe of its own, read here, so
        // that nothing it prints (Xlib's and SDL's lines as its display goes,
        // say) can reach this program's output after this program's last line.
        int pipeEnds[2] = {-1, -1};
        int outputEnds[2] = {-1, -1};
        bool const piped = ::pipe2(pipeEnds, O_CLOEXEC) == 0 && ::pipe2(outputEnds, O_CLOEXEC) == 0;
        int const why = errno;
        FileDescriptor readEnd(pipeEnds[0]);
        FileDescriptor writeEnd(pipeEnds[1]);
        FileDescriptor outputRead(outputEnds[0]);
        FileDescriptor outputWrite(outputEnds[1]);
        if (!piped) {
            ZUtil::Log(NotShownLine(box.buttons.front()) + ": " + argv[0] + ": " + std::strerror(why));
            Finish(false);
            continue;
        }
        ::fcntl(outputRead.Get(), F_SETFL, ::fcntl(outputRead.Get(), F_GETFL) | O_NONBLOCK);
        // The box program leads a process group of its own: SDL's X11 box
        // draws in a child it forks, which a quit must end with it.
        ZUtil::ChildSetup const setup{{{ParentPipeFd, readEnd.Get()},
                                       {STDOUT_FILENO, outputWrite.Get()},
                                       {STDERR_FILENO, outputWrite.Get()}},
                                      true};
        int const failed = ZUtil::StartProgram({argv, false, std::nullopt}, setup, m_Box);
        if (failed == 0) {
            m_ParentPipe = std::make_unique<FileDescriptor>(writeEnd.Release());
            m_BoxOutput = std::make_unique<FileDescriptor>(outputRead.Release());
            return;
        }
        // A process refused for a limit on them (ulimit -u) names it.
        std::string const limit = ZUtil::ReachedLimit(failed);
        ZUtil::Log(NotShownLine(box.buttons.front()) + ": " + argv[0] + ": " +
                   (limit.empty() ? std::string(std::strerror(failed)) : limit));
        Finish(false);
    }
}

void SDLAlertPresenter::Finish(bool yes)
{
    Box box = std::move(m_Waiting.front());
    m_Waiting.pop_front();
    box.answer(yes);
}

void SDLAlertPresenter::Finished(ZUtil::ChildEnd const& end)
{
    std::string const said = WhatItSaid(std::exchange(m_BoxSaid, {}), std::exchange(m_BoxSaidBytes, 0));
    if (!end.ExitedWith(CancelPressed) && !end.ExitedWith(OtherPressed)) {
        // Its paragraphs one a line, as the box has them apart: a line is
        // written out whole, so that whatever joined them could be in one.
        Box const& box = m_Waiting.front();
        std::vector<std::string> lines{WhyUnanswered(end, box.buttons.front()) + ": " + box.title + ": "};
        for (std::size_t i = 0; i < box.paragraphs.size(); ++i) {
            if (i > 0) {
                lines.emplace_back(ContinuedParagraph);
            }
            lines.back() += box.paragraphs[i];
        }
        lines.back() += said.empty() ? "" : ": " + said;
        for (std::string const& line : lines) {
            ZUtil::Log(line);
        }
    }
    Finish(end.ExitedWith(OtherPressed));
}

void SDLAlertPresenter::ReadWhatTheBoxSaid()
{
    if (!m_BoxOutput) {
        return;
    }
    char bytes[4096];
    ssize_t got = 0;
    while ((got = ::read(m_BoxOutput->Get(), bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
        auto const read = static_cast<std::size_t>(std::max<ssize_t>(got, 0));
        std::size_t const room = MaxBoxSaid - std::min(m_BoxSaid.size(), MaxBoxSaid);
        m_BoxSaid.append(bytes, std::min(room, read));
        m_BoxSaidBytes += read;
    }
}

void SDLAlertPresenter::Poll()
{
    if (!IsOpen()) {
        return;
    }
    ReadWhatTheBoxSaid(); // a box program that prints much never waits on a full pipe
    if (!m_Box.HasEnded()) {
        return; // still on screen
    }
    // What it forked to draw the box outlives it when it is killed, box and
    // all: the group goes too, while its number is still the program's.
    m_Box.SignalGroup(SIGKILL);
    ZUtil::ChildEnd const end = m_Box.WaitForEnd();
    m_ParentPipe.reset();
    ReadWhatTheBoxSaid(); // what it printed as it ended
    m_BoxOutput.reset();
    Finished(end);
    OpenNext();
}

void SDLAlertPresenter::CloseAll()
{
    if (IsOpen()) {
        // The whole group: the program and whatever it forked to draw the box.
        m_Box.SignalGroup(SIGTERM);
        auto const until = std::chrono::steady_clock::now() + CloseGrace;
        while (!m_Box.HasEnded() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Whatever is left of the group goes now. The program is not reaped
        // before this, so the group's id cannot have passed to another.
        m_Box.SignalGroup(SIGKILL);
        m_Box.WaitForEnd();
        m_ParentPipe.reset();
        m_BoxOutput.reset();
        m_BoxSaid.clear();
        m_BoxSaidBytes = 0;
    }
    // Answered in order, each as its cancel button; none is shown any more.
    while (!m_Waiting.empty()) {
        Box box = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        box.answer(false);
    }
}

void ScriptedAlertPresenter::AskYesNo(std::string const& title, std::string const& message, Answer const& answer)
{
    std::size_t const index = m_PromptsShown++;
    if (std::optional<ScriptEvent> const prompt = m_Script != nullptr ? m_Script->GetPrompt(index) : std::nullopt) {
        ZUtil::Log("Prompt: " + title + ": " + message + " (the script answers " + (prompt->yes ? "yes" : "no") +
                   " on frame " + std::to_string(prompt->frame) + ")");
        return;
    }
    ZUtil::Log("Prompt: " + title + ": " + message + " (answered no)");
    answer(false);
}

void ScriptedAlertPresenter::ShowError(std::string const& message, Answer const& answer)
{
    ZUtil::Log("Error: " + message);
    answer(false);
}

} // namespace App
