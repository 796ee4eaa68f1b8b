#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The display and browser services the game's option screens ask of the
// platform. The shell installs the real display provider (SDL2); headless
// runs and tests use the fake one, which the bridges fall back to.
namespace App {

struct Resolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(Resolution const& other) const = default;
};

// Where window modes and resolutions come from and where a choice is applied.
class IDisplayProvider {
public:
    virtual ~IDisplayProvider() = default;
    // The modes offered, in display order, and the index of the active one.
    virtual void GetWindowModes(std::vector<std::string>& modes, int& current) = 0;
    // The display's resolutions, de-duplicated and sorted, and the active one.
    virtual void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current) = 0;
    // Applies the pair; false when the platform refused it.
    virtual bool Apply(Resolution const& resolution, std::string const& windowMode) = 0;
};

// The window modes every provider offers, in this order.
std::vector<std::string> const& StandardWindowModes();

// Display modes as a display lists them: equal sizes merged, sorted by width,
// then height, smallest first.
std::vector<Resolution> SortedResolutions(std::vector<Resolution> modes);

// A provider without a display: the standard modes and a fixed list of
// resolutions; Apply records the pair and makes it the current one.
class FakeDisplayProvider : public IDisplayProvider {
public:
    FakeDisplayProvider();
    FakeDisplayProvider(std::vector<Resolution> resolutions, Resolution current, int currentMode);

    void GetWindowModes(std::vector<std::string>& modes, int& current) override;
    void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current) override;
    bool Apply(Resolution const& resolution, std::string const& windowMode) override;

    int GetApplyCount() const { return m_ApplyCount; }

private:
    std::vector<Resolution> m_Resolutions;
    Resolution m_Current;
    int m_CurrentMode;
    int m_ApplyCount = 0;
};

// Replaces the provider the bridges use; an empty pointer goes back to a fake one.
void InstallDisplayProvider(std::shared_ptr<IDisplayProvider> provider);
std::shared_ptr<IDisplayProvider> GetDisplayProvider();

// The bridges the option buttons call.
void GetWindowModes(std::vector<std::string>& modes, int& current);
void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current);
// Starts a program with an argument vector (no shell); true when it started.
using UrlLauncher = std::function<bool(std::vector<std::string> const& argv)>;
// Replaces the launcher OpenURL uses (tests); an empty one restores the
// default, which spawns the program and reaps it in the background.
void SetUrlLauncher(UrlLauncher launcher);
// True for an absolute http or https address without spaces or control characters.
bool IsOpenableUrl(std::string const& url);
// Hands an http or https address to the desktop's opener ("xdg-open");
// anything else is refused with a log line. Does not wait.
void OpenURL(std::string const& url);

} // namespace App
