#pragma once

#include "util/AssetStream.h"

#include <cstddef>
#include <functional>
#include <ios>
#include <string>

namespace ZUtil {

// Fills the buffer with up to `size` bytes of the compressed file and returns
// how many it gave; zero or less at the end.
using GzipByteSource = std::function<std::streamsize(char* buffer, std::streamsize size)>;

// Inflates a whole gzip stream, every member of it in turn (as gzip allows),
// and returns the bytes. A member counts only when its trailer's CRC-32 and
// length match what it inflated to, so damage the deflate data lets through
// is refused here rather than read as different values.
//
// Throws UnexpectedEndOfFileException when the input is not gzip at all or
// ends inside a member, and InvalidDataException when a member is damaged
// (its check fails, its data does not inflate, bytes after it are not
// another member) or the stream passes either cap.
std::string InflateGzip(GzipByteSource const& source,
                        std::size_t maxInflatedBytes = AssetStream::MaxInflatedSize,
                        std::size_t maxCompressedBytes = AssetStream::MaxCompressedSize);

} // namespace ZUtil
