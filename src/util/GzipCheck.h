#pragma once

#include "util/AssetStream.h"

#include <cstddef>
#include <functional>
#include <ios>
#include <string>
#include <string_view>

namespace ZUtil {

// Fills the buffer with up to `size` bytes of the compressed file and returns
// how many it gave; zero or less at the end.
using GzipByteSource = std::function<std::streamsize(char* buffer, std::streamsize size)>;

// Reads the whole compressed file; InvalidDataException once it passes the cap.
std::string ReadCompressed(GzipByteSource const& source,
                           std::size_t maxCompressedBytes = AssetStream::MaxCompressedSize);

// Inflates every member of the gzip stream in turn (as gzip allows), keeping
// nothing but the count, and returns the inflated size. A member counts only
// when its trailer's CRC-32 and length match what it inflated to, so damage
// the deflate data lets through is refused here rather than read as
// different values.
//
// Throws EmptyFileException for no bytes at all, WrongKindOfFileException when
// they are not gzip (both kinds of UnexpectedEndOfFileException),
// UnexpectedEndOfFileException when they end inside a member, and
// InvalidDataException when a member is damaged (its check fails, its data
// does not inflate, bytes after it are not another member) or the stream
// inflates past the cap.
std::size_t CheckGzip(std::string_view compressed, std::size_t maxInflatedBytes = AssetStream::MaxInflatedSize);

} // namespace ZUtil
