#pragma once

// A Wayland compositor of its own for a window test, in a runtime folder of
// its own: cage on wlroots' headless backend, running a program that does
// nothing until cage ends; weston, on its headless backend (outputs and no
// input: no seat at all) or shown in a window of an X display (its backend
// there gives it a seat); or the tests' bare compositor, which offers a
// seat and an output and nothing to draw on; or the tests' failing
// compositor, which fails every client in the way it is told and counts
// them. The program under test is a client of it through WaylandEnvironment.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ShellTest {

enum class CompositorKind {
    Cage,
    WestonHeadless,    // no seat
    WestonOnXDisplay,  // a seat: the X display's keyboard and pointer
    SeatWithoutSurfaces, // no wl_compositor: the tests' bare compositor
};

// How the tests' failing compositor fails each client, as its program names
// it (standin/FailingCompositor.cpp): "error-event", "silent", ...
struct FailingAs {
    std::string how;
};

class Compositor {
public:
    // xDisplay: the X display (":N") weston is shown on, for WestonOnXDisplay.
    explicit Compositor(CompositorKind kind = CompositorKind::Cage, std::string const& xDisplay = {})
    {
        bool const cage = kind == CompositorKind::Cage;
        bool const bare = kind == CompositorKind::SeatWithoutSurfaces;
        std::string const program = bare ? RUX_BARE_COMPOSITOR : FindProgram(cage ? "cage" : "weston");
        std::string const setpriv = FindProgram("setpriv");
        std::string const sleep = FindProgram("sleep");
        if (program.empty()) {
            m_WhyNot = cage ? "cage is not installed (Debian package cage, installed by tools/install-deps.sh)"
                            : "weston is not installed (Debian package weston, installed by tools/install-deps.sh)";
            return;
        }
        if (setpriv.empty() || sleep.empty()) {
            m_WhyNot = "setpriv or sleep is missing (Debian packages util-linux, coreutils)";
            return;
        }
        std::vector<std::string> argv{setpriv, "--pdeathsig", "KILL"};
        std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + m_Runtime.Path().string()};
        if (cage) {
            // cage refuses to run as root, which it could become again: as
            // root, it runs as nobody, in a folder nobody owns.
            if (::geteuid() == 0) {
                if (::chown(m_Runtime.Path().c_str(), Nobody, Nobody) != 0) {
                    m_WhyNot = "the compositor's folder cannot be handed to nobody";
                    return;
                }
                argv.insert(argv.end(), {"--reuid=" + std::to_string(Nobody), "--regid=" + std::to_string(Nobody),
                                         "--clear-groups"});
            }
            argv.insert(argv.end(), {"--", program, "--", setpriv, "--pdeathsig", "KILL", "--", sleep, "600"});
            environment.insert(environment.end(), {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1"});
        } else if (bare) {
            argv.insert(argv.end(), {"--", program, "wayland-rux", "seat", "output"});
        } else {
            // The kiosk shell starts no clients of its own; pixman draws
            // with no GL of the compositor's.
            bool const onX = kind == CompositorKind::WestonOnXDisplay;
            argv.insert(argv.end(), {"--", program, onX ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
                                     "--use-pixman", "--no-config", "--shell=kiosk-shell.so", "--idle-time=0",
                                     "--socket=wayland-rux"});
            environment.push_back("DISPLAY=" + (onX ? xDisplay : std::string()));
        }
        Start(program, argv, environment);
    }
    explicit Compositor(FailingAs const& failing)
    {
        std::string const setpriv = FindProgram("setpriv");
        if (setpriv.empty()) {
            m_WhyNot = "setpriv is missing (Debian package util-linux)";
            return;
        }
        Start(RUX_FAILING_COMPOSITOR,
              {setpriv, "--pdeathsig", "KILL", "--", RUX_FAILING_COMPOSITOR, "wayland-rux", failing.how},
              {"XDG_RUNTIME_DIR=" + m_Runtime.Path().string()});
    }
    Compositor(Compositor const&) = delete;
    Compositor& operator=(Compositor const&) = delete;

    // Why it is not running; none when it is.
    std::optional<std::string> const& WhyNotRunning() const { return m_WhyNot; }

    // The environment of a program shown on it, natively: with no X display,
    // or with the one given too.
    std::vector<std::string> WaylandEnvironment(std::string const& xDisplay = {}) const
    {
        return {"DISPLAY=" + xDisplay, "XDG_RUNTIME_DIR=" + m_Runtime.Path().string(), "WAYLAND_DISPLAY=" + SocketName()};
    }

    // The name of its display, as WAYLAND_DISPLAY gives it.
    std::string DisplayName() const { return SocketName(); }

    // Kills it (SIGKILL) and waits for it: its clients' connections break.
    void Kill()
    {
        m_Process->Signal(SIGKILL);
        m_Process->Wait(std::chrono::seconds(20));
    }

    // The clients the failing compositor has accepted so far.
    int Connections() const
    {
        std::string const log = FileBytes(m_Runtime.File("compositor.log"));
        int count = 0;
        for (std::string::size_type at = log.find("connection\n"); at != std::string::npos;
             at = log.find("connection\n", at + 1)) {
            ++count;
        }
        return count;
    }

private:
    static constexpr uid_t Nobody = 65534;

    // Starts the program (by argv), its output in its folder's log, and waits for its socket.
    void Start(std::string const& program, std::vector<std::string> const& argv,
               std::vector<std::string> const& environment)
    {
        OutputTo const toLog(m_Runtime.File("compositor.log"), WithErrors{});
        m_Process = std::make_unique<Child>(argv, environment, toLog.Get());
        bool const listening =
            m_Process->Started() &&
            WaitFor([this] { return !SocketName().empty() || !m_Process->Running(); }, std::chrono::seconds(30)) &&
            m_Process->Running();
        if (!listening) {
            m_WhyNot = program + " did not start here: " + FileBytes(m_Runtime.File("compositor.log"));
        }
    }

    // The name of the socket it listens on in its folder; empty until it does.
    std::string SocketName() const
    {
        std::error_code error;
        for (auto const& entry : fs::directory_iterator(m_Runtime.Path(), error)) {
            std::string const name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && fs::is_socket(entry.status())) {
                return name;
            }
        }
        return {};
    }

    TestSupport::TempDir m_Runtime;
    std::unique_ptr<Child> m_Process;
    std::optional<std::string> m_WhyNot;
};

} // namespace ShellTest
