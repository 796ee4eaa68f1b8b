#pragma once

#include <cstddef>
#include <cstdint>

// Constants every asset stream shares; the readers and the asset writers in
// tools/ both use them so that the two cannot drift.
namespace ZUtil::AssetStream {

// Length of the type identifier that starts every asset stream.
constexpr std::size_t TypeIdentifierSize = 16;

// A string length or map count above this is rejected before allocating.
constexpr std::uint32_t MaxStringLength = 0x100000;
constexpr std::uint32_t MaxMapCount = 0x100000;

// Byte blocks (texture levels, backdrop tiles) get a cap of their own that
// real textures fit in, so a damaged length cannot allocate without bound.
constexpr std::uint32_t MaxByteVectorLength = 64u * 1024u * 1024u;

// The gzip decompressor reads through a buffer of this size.
constexpr std::size_t GzipBufferSize = 4096;

// A gzip asset is held compressed in memory and inflated once through to check
// it before it is read, so both sizes are capped: room for two of the largest
// byte blocks, far above any real level or animation set, while a small file
// that would inflate without bound is refused. (Stored data is never much
// larger compressed than inflated.)
constexpr std::size_t MaxInflatedSize = 2u * MaxByteVectorLength;
constexpr std::size_t MaxCompressedSize = MaxInflatedSize;

} // namespace ZUtil::AssetStream
