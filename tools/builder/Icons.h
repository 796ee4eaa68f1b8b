#pragma once

#include <string>
#include <vector>

namespace Builder {

// The sizes desktops show application icons at, in pixels.
std::vector<int> IconSizes();

// Writes the game's icon in every size, as a desktop's icon theme lays
// them out: ICON_DIR/hicolor/NxN/apps/NAME.png. Throws std::runtime_error
// naming the file that cannot be written.
void WriteIcons(std::string const& iconDir, std::string const& name);

} // namespace Builder
