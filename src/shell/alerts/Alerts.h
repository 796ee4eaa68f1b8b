#pragma once

#include "shell/files/AtomicFile.h"
#include "util/ChildProcess.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace App {

class InputScript;

// Shows the shell's two kinds of alert on the main thread. The answer goes to
// the callback, at once or (a scripted answer) never: the script raises it
// itself on its frame.
class AlertPresenter {
public:
    using Answer = std::function<void(bool yes)>;

    virtual ~AlertPresenter() = default;
    // Buttons "No" (the cancel button) and "Yes".
    virtual void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) = 0;
    // Title "Error", one button "OK"; dismissing it answers as a "No" does.
    virtual void ShowError(std::string const& message, Answer const& answer) = 0;

    // Main thread, each pass of its loop: answers the alerts that were
    // closed since.
    virtual void Poll() {}
    // Whether an alert is on screen now.
    virtual bool IsOpen() const { return false; }
    // Quitting: closes every alert, each answered as its cancel button.
    virtual void CloseAll() {}
};

// SDL2 message boxes, one at a time, each shown by a program of its own
// (rux-alert) so that the main thread never waits in one: the frame clock,
// window events and signals go on while a box is open, and a quit closes the
// box (ending that program) and answers as its cancel button. A box that
// cannot be shown is answered as its cancel button and logged, the line
// naming that answer; one whose program is ended before it is answered
// (killed) is answered so too, and logged saying how. The box also goes
// when this program ends without closing it (kill -9, say): the box
// program watches a pipe whose only write end this program holds. What the
// box program prints goes to a pipe this program reads, never to this
// program's own output: a box that could not be shown is logged with what it
// said (as it said it: the line is written out), and nothing of a box can
// come after this program's last line. A box's title and text are written
// out as a line is (AlertMessage), so that what they echo (a folder's name)
// reads as it does in the line.
class SDLAlertPresenter final : public AlertPresenter {
public:
    // command: the program and its first arguments; "--parent-pipe 3" (the
    // pipe's read end is descriptor 3), the box's kind, title, message and
    // button names follow.
    explicit SDLAlertPresenter(std::vector<std::string> command) : m_Command(std::move(command)) {}
    ~SDLAlertPresenter() override;
    SDLAlertPresenter(SDLAlertPresenter const&) = delete;
    SDLAlertPresenter& operator=(SDLAlertPresenter const&) = delete;

    void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) override;
    void ShowError(std::string const& message, Answer const& answer) override;
    // Shows an error that was printed already, without printing it again,
    // under that title (ShowError's is "Error"), in paragraphs.
    void ShowPrintedError(std::string const& title, std::vector<std::string> const& paragraphs,
                          Answer const& answer);
    void Poll() override;
    bool IsOpen() const override { return m_Box.Pid() > 0; }
    void CloseAll() override;

    // The box program rux-alert, in the program's helpers' folder
    // (HelperProgram).
    static std::string BoxProgram();

private:
    struct Box {
        char const* kind; // "error" or "information"
        std::string title;
        std::vector<std::string> paragraphs;
        std::vector<std::string> buttons; // the cancel button first
        Answer answer;
    };

    void Show(Box box);
    void OpenNext();
    // Answers the box on screen, and takes it off the queue.
    void Finish(bool yes);
    // Says how the box's program ended, unless by a button or a close, and
    // answers it by the button.
    void Finished(ZUtil::ChildEnd const& end);
    // Keeps the start of what the open box program printed.
    void ReadWhatTheBoxSaid();

    std::vector<std::string> m_Command;
    std::deque<Box> m_Waiting; // the first is on screen while its program runs
    ZUtil::ChildProcess m_Box; // the box program, until it is reaped
    std::unique_ptr<FileDescriptor> m_ParentPipe; // the write end, while a box is open
    std::unique_ptr<FileDescriptor> m_BoxOutput; // the read end of its output, while a box is open
    std::string m_BoxSaid; // its start
    std::size_t m_BoxSaidBytes = 0; // all of it
};

// Headless runs: every alert is logged. The n-th yes/no prompt is answered by
// the script's n-th "prompt" line, on that line's frame; a prompt the script
// has no line for is answered "No" at once. Errors are dismissed at once.
class ScriptedAlertPresenter final : public AlertPresenter {
public:
    // The script may be null (no answers scripted).
    explicit ScriptedAlertPresenter(InputScript const* script) : m_Script(script) {}

    void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) override;
    void ShowError(std::string const& message, Answer const& answer) override;

    // Any thread: how many prompts were asked so far.
    std::size_t GetPromptsShown() const { return m_PromptsShown.load(); }

private:
    InputScript const* m_Script;
    std::atomic<std::size_t> m_PromptsShown{0};
};

} // namespace App
