/*
 * Forwards display queries to the installed provider, falling back to a fake one, and passes web
 * links to a launcher. OpenURL checks the address first, copies the launcher under its mutex, then
 * starts the opener on the shell's main thread, or on the calling thread when there is no shell.
 * The fake provider keeps its resolutions and current choice in memory and accepts only
 * combinations it lists.
 */
#include "services/PlatformBridges.h"

#include "services/ShellServices.h"
#include "util/ChildLaunch.h"
#include "util/Log.h"
#include "util/SharedSlot.h"
#include "util/Thread.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace App {

namespace {

// Guards the launcher; the provider has its own slot.
std::mutex g_BridgeMutex;
ZUtil::SharedSlot<IDisplayProvider> g_Provider;
UrlLauncher g_Launcher;

bool SpawnDetached(std::vector<std::string> const& argv)
{
    // Shared with the waiting thread below, which still needs the process object after this
    // function has returned.
    auto const opener = std::make_shared<ZUtil::ChildProcess>();
    if (ZUtil::StartProgram({argv, true, std::nullopt}, {}, *opener) != 0) {
        return false;
    }
    // The opener returns quickly; reaping it off the game thread leaves no
    // zombie. Where no thread can be made (a limit reached), it stays one
    // until the game ends: waiting here could hold the game for as long as a
    // browser it started runs.
    try {
        ZUtil::Thread::Detached([opener] { opener->WaitForEnd(); }, ZUtil::SmallStackBytes);
    } catch (ZUtil::ThreadRefusedException const&) {
    }
    return true;
}

bool StartsWithNoCase(std::string const& text, std::string const& prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, hence the cast for bytes
        // above 0x7F.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> const& StandardWindowModes()
{
    static std::vector<std::string> const modes = {"windowed", "fullscreen", "borderless"};
    return modes;
}

std::vector<Resolution> SortedResolutions(std::vector<Resolution> modes)
{
    std::sort(modes.begin(), modes.end(), [](Resolution const& a, Resolution const& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    // std::unique merges only neighbours, so the sort has to come first: 1280x720, 640x480,
    // 1280x720 ends as 640x480, 1280x720.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

FakeDisplayProvider::FakeDisplayProvider()
    : FakeDisplayProvider({{640, 480}, {960, 640}, {1280, 720}, {1920, 1080}}, {960, 640}, 0)
{
}

FakeDisplayProvider::FakeDisplayProvider(std::vector<Resolution> resolutions, Resolution current, int currentMode)
    : m_Resolutions(SortedResolutions(std::move(resolutions))), m_Current(current), m_CurrentMode(currentMode)
{
}

void FakeDisplayProvider::GetWindowModes(std::vector<std::string>& modes, int& current)
{
    modes = StandardWindowModes();
    current = m_CurrentMode;
}

void FakeDisplayProvider::GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current)
{
    resolutions = m_Resolutions;
    current = m_Current;
}

bool FakeDisplayProvider::Apply(Resolution const& resolution, std::string const& windowMode)
{
    auto const& modes = StandardWindowModes();
    auto const mode = std::find(modes.begin(), modes.end(), windowMode);
    // Both parts are checked before either is stored, so a refused pair leaves the current state
    // and the apply count as they were.
    if (mode == modes.end() || std::find(m_Resolutions.begin(), m_Resolutions.end(), resolution) == m_Resolutions.end()) {
        return false;
    }
    m_Current = resolution;
    // The position in StandardWindowModes is the mode's index: "borderless" gives 2.
    m_CurrentMode = static_cast<int>(mode - modes.begin());
    ++m_ApplyCount;
    return true;
}

void InstallDisplayProvider(std::shared_ptr<IDisplayProvider> provider) { g_Provider.Set(std::move(provider)); }

std::shared_ptr<IDisplayProvider> GetDisplayProvider()
{
    return g_Provider.GetOrInstall([] { return std::make_shared<FakeDisplayProvider>(); });
}

void GetWindowModes(std::vector<std::string>& modes, int& current) { GetDisplayProvider()->GetWindowModes(modes, current); }

void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current)
{
    GetDisplayProvider()->GetDisplayResolutions(resolutions, current);
}


void SetUrlLauncher(UrlLauncher launcher)
{
    std::lock_guard<std::mutex> lock(g_BridgeMutex);
    g_Launcher = std::move(launcher);
}

bool IsOpenableUrl(std::string const& url)
{
    std::string const rest = StartsWithNoCase(url, "https://") ? url.substr(8)
                             : StartsWithNoCase(url, "http://") ? url.substr(7)
                                                               : std::string();
    if (rest.empty() || rest[0] == '/') {
        return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes above 0x7F would be negative where char is signed and would
        // count as control characters.
        auto const u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

void OpenURL(std::string const& url)
{
    if (!IsOpenableUrl(url)) {
        // Control characters would break the log line; they show as '?'.
        std::string shown = url;
        std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
        ZUtil::Log("Refused to open a link that is not an http or https address: " + shown);
        return;
    }
    UrlLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(g_BridgeMutex);
        // Copied so that the launcher runs without the mutex held; a later SetUrlLauncher does not
        // affect this request.
        launcher = g_Launcher;
    }
    // Captures copies, because a posted call may run after OpenURL has returned.
    auto const open = [launcher, url] {
        // The address is an argument of its own, so characters such as '&' are not interpreted by
        // a command shell.
        std::vector<std::string> const argv = {"xdg-open", url};
        bool const started = launcher ? launcher(argv) : SpawnDetached(argv);
        if (!started) {
            ZUtil::Log("Could not start xdg-open for " + url);
        }
    };
    // The opener starts from the shell's main thread, as every bridge's work
    // does; without a shell (tools, tests) it starts here.
    if (!PostToShellMainThread(open)) {
        open();
    }
}

} // namespace App
