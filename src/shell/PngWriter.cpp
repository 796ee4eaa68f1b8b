/*
 * Writes an RGBA image through libpng, flipping it from bottom-up to top-down on the way. WritePng
 * checks the buffer size, owns the file and turns failures into exceptions; WriteRows makes the
 * libpng calls and reports only true or false.
 */
#include "shell/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace App {

namespace {

// libpng reports errors by longjmp; this keeps that jump inside one frame that
// holds no C++ objects with destructors.
bool WriteRows(FILE* file, int width, int height, std::uint8_t const* pixels)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A null info covers the failure of either create call. A later libpng error jumps back to
    // this line, which frees both structures.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::size_t const stride = static_cast<std::size_t>(width) * 4;
    // With width 2 and height 3 the stride is 8, so rows are sent from offsets 16, 8 and 0.
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, pixels + static_cast<std::size_t>(row) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba)
{
    if (width <= 0 || height <= 0 ||
        bottomUpRgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::runtime_error("cannot write " + path + ": the pixels do not match the image size");
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    bool const written = WriteRows(file.get(), width, height, bottomUpRgba.data());
    // Buffered bytes may fail to reach the disk only at the close, so its result counts. Releasing
    // the pointer prevents a second close.
    bool const closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::runtime_error("libpng failed writing " + path);
    }
}

} // namespace App
