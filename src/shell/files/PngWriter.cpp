/*
 * Encodes RGBA pixels into a string in memory with libpng, then hands the finished bytes to the
 * atomic file replacement. Since no file is touched while encoding, a stop or a libpng error needs
 * no clean-up on disk. The plain writer is the stoppable one with a question that always answers
 * yes.
 */
#include "shell/files/PngWriter.h"

#include "shell/files/AtomicFile.h"

#include <png.h>

#include <optional>
#include <stdexcept>

namespace App {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char const*>(data), length);
}

void NoFlush(png_structp) {}

// Rows encoded between two asks whether to go on.
constexpr int RowsBetweenAsks = 32;

enum class Encoded { Whole, Failed, Stopped };

// libpng reports errors by longjmp; this keeps that jump inside one frame that
// holds no C++ objects with destructors.
Encoded EncodeRows(std::string* out, int width, int height, std::uint8_t const* pixels,
                   std::function<bool()> const* goOn)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // A libpng error in any call below jumps back here, and the second return of setjmp takes the
    // failure branch. A failed creation shares it: the destroy call accepts null pointers.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Encoded::Failed;
    }
    png_set_write_fn(png, out, &AppendBytes, &NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::size_t const stride = static_cast<std::size_t>(width) * 4;
    // The pixels start with the bottom row and a PNG with the top one, so rows go out from last to
    // first. With a height of 100, goOn is asked before rows 96, 64, 32 and 0.
    for (int row = height - 1; row >= 0; --row) {
        if (row % RowsBetweenAsks == 0 && !(*goOn)()) {
            png_destroy_write_struct(&png, &info);
            return Encoded::Stopped;
        }
        png_write_row(png, pixels + static_cast<std::size_t>(row) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return Encoded::Whole;
}

} // namespace

void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba)
{
    WritePngUnlessStopped(path, width, height, bottomUpRgba, [] { return true; });
}

bool WritePngUnlessStopped(std::string const& path, int width, int height,
                           std::vector<std::uint8_t> const& bottomUpRgba, std::function<bool()> const& goOn)
{
    // The signs are tested first because a negative int cast to size_t becomes huge. A 2x3 image
    // needs exactly 24 bytes; this check keeps EncodeRows inside the vector.
    if (width <= 0 || height <= 0 ||
        bottomUpRgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        throw std::runtime_error("cannot write " + path + ": the pixels do not match the image size");
    }
    std::string bytes;
    Encoded const encoded = EncodeRows(&bytes, width, height, bottomUpRgba.data(), &goOn);
    if (encoded == Encoded::Stopped) {
        return false;
    }
    if (encoded == Encoded::Failed) {
        throw std::runtime_error("libpng failed writing " + path);
    }
    // Whole or not at all: a viewer polling the folder never opens half an image.
    if (std::optional<std::string> const why = ReplaceFileAtomically(path, bytes)) {
        throw std::runtime_error("cannot write " + path + ": " + *why);
    }
    return true;
}

} // namespace App
