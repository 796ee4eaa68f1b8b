#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace App {

// Saves RGBA pixels (rows bottom-up, as GL reads them) as an 8-bit RGBA PNG
// with the top row first. The same pixels always give the same bytes. The
// image goes to a temporary file renamed over path, so a reader sees the old
// file or the whole new one. Throws std::runtime_error naming the path when
// the file cannot be written; nothing is left half-written.
void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba);

// The same, given up as soon as goOn says no (asked between rows: a large
// image takes seconds), with nothing written. Whether the image was written.
bool WritePngUnlessStopped(std::string const& path, int width, int height,
                           std::vector<std::uint8_t> const& bottomUpRgba, std::function<bool()> const& goOn);

} // namespace App
