/*
 * Hands a resolution and window mode to the display provider and keeps an accepted pair as three
 * integers in the attached dictionary. ReadGraphicsSettings turns the integers back into a pair,
 * leaving out what is missing or out of range, and ApplyStoredGraphicsSettings sends that pair to
 * the provider without storing it again.
 */
#include "persistence/GraphicsSettings.h"

#include "persistence/PersistentData.h"
#include "util/Log.h"

#include <algorithm>
#include <mutex>

namespace App {

namespace {

// Guards the pointer below, not the dictionary it points to.
std::mutex g_StoreMutex;
PersistentData* g_GraphicsStore = nullptr;

constexpr char const* WindowModeKey = "graphics/window-mode";
constexpr char const* WidthKey = "graphics/width";
constexpr char const* HeightKey = "graphics/height";

} // namespace

void ApplyGraphicsSettings(Resolution resolution, std::string const& windowMode)
{
    // A refused choice returns before the store, so the last accepted one stays in the dictionary.
    if (!GetDisplayProvider()->Apply(resolution, windowMode)) {
        ZUtil::Log("Display settings not applied: " + windowMode + " " + std::to_string(resolution.width) + "x" +
                   std::to_string(resolution.height));
        return;
    }
    // The pointer is copied under the lock and used after it, so the mutex is not held during the
    // commit. The dictionary has to outlive this call.
    PersistentData* store = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_StoreMutex);
        store = g_GraphicsStore;
    }
    if (store != nullptr) {
        StoreGraphicsSettings(*store, resolution, windowMode);
    }
}

void AttachGraphicsSettingsStore(PersistentData* data)
{
    std::lock_guard<std::mutex> lock(g_StoreMutex);
    g_GraphicsStore = data;
}

StoredGraphicsSettings ReadGraphicsSettings(PersistentData const& data)
{
    StoredGraphicsSettings settings;
    int const width = data.GetInt(WidthKey, 0);
    int const height = data.GetInt(HeightKey, 0);
    // Takes both sides or neither: a width of 1920 without a height leaves the resolution unset.
    if (width > 0 && height > 0) {
        settings.resolution = Resolution{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    auto const& modes = StandardWindowModes();
    // The default of -1 fails the range check, so a missing mode stays empty. With three standard
    // modes, 0 to 2 would be accepted.
    int const mode = data.GetInt(WindowModeKey, -1);
    if (mode >= 0 && mode < static_cast<int>(modes.size())) {
        settings.windowMode = modes[static_cast<std::size_t>(mode)];
    }
    return settings;
}

void StoreGraphicsSettings(PersistentData& data, Resolution const& resolution, std::string const& windowMode)
{
    // Display settings belong to this machine: never pushed to the cloud.
    // The mode is kept as its place in the standard list; an unknown mode is not kept.
    auto const& modes = StandardWindowModes();
    // The stored number is a position, so reordering the standard list changes what existing files
    // mean. For an unknown mode the number already stored stays, while the size is still updated.
    auto const mode = std::find(modes.begin(), modes.end(), windowMode);
    if (mode != modes.end()) {
        data.SetInt(WindowModeKey, static_cast<int>(mode - modes.begin()), OnConflict::KeepLocal, false);
    }
    data.SetInt(WidthKey, static_cast<int>(resolution.width), OnConflict::KeepLocal, false);
    data.SetInt(HeightKey, static_cast<int>(resolution.height), OnConflict::KeepLocal, false);
    data.Commit();
}

bool ApplyStoredGraphicsSettings(PersistentData const& data)
{
    StoredGraphicsSettings const stored = ReadGraphicsSettings(data);
    // Testing the width is enough, since ReadGraphicsSettings sets width and height together.
    if (stored.windowMode.empty() || stored.resolution.width == 0) {
        return false;
    }
    if (!GetDisplayProvider()->Apply(stored.resolution, stored.windowMode)) {
        ZUtil::Log("The stored display settings were not applied: " + stored.windowMode + " " +
                   std::to_string(stored.resolution.width) + "x" + std::to_string(stored.resolution.height));
        return false;
    }
    return true;
}

} // namespace App
