#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace App {

// Saves RGBA pixels (rows bottom-up, as GL reads them) as an 8-bit RGBA PNG
// with the top row first. The same pixels always give the same bytes. Throws
// std::runtime_error naming the path when the file cannot be written; a file
// left half-written is removed.
void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba);

} // namespace App
