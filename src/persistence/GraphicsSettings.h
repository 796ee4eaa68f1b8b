#pragma once

#include "services/PlatformBridges.h"

#include <string>

// The display choice the options apply, kept in the project's dictionary for
// the next start. Display settings belong to this machine: never synced.
namespace App {

class PersistentData;

// Applies the pair through the provider and, when it took it, stores it in
// the dictionary attached with AttachGraphicsSettingsStore for the next start.
void ApplyGraphicsSettings(Resolution resolution, std::string const& windowMode);

// The dictionary that keeps the applied choice (the project's); null detaches.
void AttachGraphicsSettingsStore(PersistentData* data);
struct StoredGraphicsSettings {
    Resolution resolution;
    std::string windowMode;
};
// The stored choice, or nothing stored yet (a resolution of 0 by 0, no mode).
StoredGraphicsSettings ReadGraphicsSettings(PersistentData const& data);
void StoreGraphicsSettings(PersistentData& data, Resolution const& resolution, std::string const& windowMode);
// Applies the stored choice through the provider, when one is stored; true
// when the provider took it.
bool ApplyStoredGraphicsSettings(PersistentData const& data);

} // namespace App
