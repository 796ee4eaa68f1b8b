#pragma once

#include <string>

// The picture size an MPEG-4 video header states, rewritten in place: a
// small bit editor for the headers the builder's encoder writes, used to
// make damaged copies of its movies.
namespace Builder::PictureHeader {

// The same header saying width x height (each 1 to 8191, the field's
// range), no byte added or removed. Throws std::runtime_error when the header
// has no video object layer of rectangular pictures, as the builder writes.
std::string WithSize(std::string header, int width, int height);

} // namespace Builder::PictureHeader
