/*
 * Draws the icon separately for each listed size, instead of scaling one picture, and saves each
 * as a PNG in the folder for that size.
 */
#include "builder/Icons.h"

#include "builder/Art.h"

#include <png.h>

#include <filesystem>
#include <stdexcept>

namespace Builder {

namespace fs = std::filesystem;

namespace {

// The canvas' rows are bottom-up: a negative stride writes the top row first.
void WritePng(fs::path const& path, Canvas const& canvas)
{
    // libpng's simplified API expects the structure zeroed before its version and format are set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.Width());
    image.height = static_cast<png_uint_32>(canvas.Height());
    image.format = PNG_FORMAT_RGBA;
    // The stride counts bytes here, four per pixel, so a width of 16 gives -64. The pointer still
    // names the start of the buffer; libpng finds the last row itself. A result of 0 means
    // failure, with the reason in image.message.
    if (png_image_write_to_file(&image, path.c_str(), 0, canvas.Pixels().data(), -canvas.Width() * 4, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
    }
}

} // namespace

std::vector<int> IconSizes() { return {16, 24, 32, 48, 64, 128, 256}; }

void WriteIcons(std::string const& iconDir, std::string const& name)
{
    for (int const size : IconSizes()) {
        std::string const square = std::to_string(size) + "x" + std::to_string(size);
        fs::path const folder = fs::path(iconDir) / "hicolor" / square / "apps";
        fs::create_directories(folder);
        WritePng(folder / (name + ".png"), DrawIcon(size));
    }
}

} // namespace Builder
