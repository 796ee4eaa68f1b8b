#pragma once

// A Wayland compositor of its own for a window test: cage on wlroots'
// headless backend, in a runtime folder of its own, running a program that
// does nothing until cage ends. The program under test is a client of it
// through WaylandEnvironment.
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

class Compositor {
public:
    Compositor()
    {
        std::string const cage = FindProgram("cage");
        std::string const setpriv = FindProgram("setpriv");
        std::string const sleep = FindProgram("sleep");
        if (cage.empty()) {
            m_WhyNot = "cage is not installed (Debian package cage, installed by tools/install-deps.sh)";
            return;
        }
        if (setpriv.empty() || sleep.empty()) {
            m_WhyNot = "setpriv or sleep is missing (Debian packages util-linux, coreutils)";
            return;
        }
        std::vector<std::string> argv{setpriv, "--pdeathsig", "KILL"};
        // cage refuses to run as root, which it could become again: as root,
        // it runs as nobody, in a folder nobody owns.
        if (::geteuid() == 0) {
            if (::chown(m_Runtime.Path().c_str(), Nobody, Nobody) != 0) {
                m_WhyNot = "the compositor's folder cannot be handed to nobody";
                return;
            }
            argv.insert(argv.end(), {"--reuid=" + std::to_string(Nobody), "--regid=" + std::to_string(Nobody),
                                     "--clear-groups"});
        }
        argv.insert(argv.end(), {"--", cage, "--", setpriv, "--pdeathsig", "KILL", "--", sleep, "600"});
        OutputTo const toLog(m_Runtime.File("cage.log"), WithErrors{});
        m_Cage = std::make_unique<Child>(argv,
                                         std::vector<std::string>{"XDG_RUNTIME_DIR=" + m_Runtime.Path().string(),
                                                                  "WLR_BACKENDS=headless",
                                                                  "WLR_LIBINPUT_NO_DEVICES=1"},
                                         toLog.Get());
        bool const listening =
            m_Cage->Started() &&
            WaitFor([this] { return !SocketName().empty() || !m_Cage->Running(); }, std::chrono::seconds(30)) &&
            m_Cage->Running();
        if (!listening) {
            m_WhyNot = "cage did not start here: " + FileBytes(m_Runtime.File("cage.log"));
        }
    }
    Compositor(Compositor const&) = delete;
    Compositor& operator=(Compositor const&) = delete;

    // Why it is not running; none when it is.
    std::optional<std::string> const& WhyNotRunning() const { return m_WhyNot; }

    // The environment of a program shown on it, natively: no X display.
    std::vector<std::string> WaylandEnvironment() const
    {
        return {"DISPLAY=", "XDG_RUNTIME_DIR=" + m_Runtime.Path().string(), "WAYLAND_DISPLAY=" + SocketName()};
    }

    // Kills it (SIGKILL) and waits for it: its clients' connections break.
    void Kill()
    {
        m_Cage->Signal(SIGKILL);
        m_Cage->Wait(std::chrono::seconds(20));
    }

private:
    static constexpr uid_t Nobody = 65534;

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
    std::unique_ptr<Child> m_Cage;
    std::optional<std::string> m_WhyNot;
};

} // namespace ShellTest
