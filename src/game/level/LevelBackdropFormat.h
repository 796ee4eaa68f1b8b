#pragma once

#include <array>
#include <cstdint>

// The backdrop block of the level stream, shared by the reader
// (LevelBackdrop) and the asset writer.
//
// Layout (little-endian): 16-byte type identifier; i32 texture count T: -1
// is followed by two strings (texture-group key and file name), 1 or more by
// T texture records, any other value by nothing; i32 tile set count (below 1:
// none); then each tile set record: u64 layer id, i32 depth, u32 blend,
// i32 texture index, i32 quad count, four f32 bounds (lower x, lower y,
// upper x, upper y), u32 vertex type, i32 vertex offset, u32 texture
// coordinate type, i32 texture coordinate offset, i32 stride, i32 vertex data
// length L (at least 1) and L bytes of interleaved vertex data, four
// vertices a quad.
namespace App::LevelBackdropFormat {

constexpr std::array<unsigned char, 16> TypeIdentifier = {0xd5, 0xee, 0x91, 0x8f, 0x62, 0x28, 0xe1, 0x47,
                                                          0xbf, 0xc7, 0x70, 0x7a, 0x08, 0x8f, 0x4e, 0x80};

constexpr char const* WrongTypeMessage = "Supplied file is not a level backdrop for this platform.";

// The texture count that names a texture group shared through the project.
constexpr std::int32_t TextureGroupCount = -1;

// 16-bit indices: at most this many quads of four vertices in one draw.
constexpr std::int32_t MaxQuads = 16384;
constexpr int VerticesPerQuad = 4;
// Positions and texture coordinates have two components each.
constexpr int ComponentsPerVertex = 2;

// The OpenGL ES component types a vertex or texture-coordinate pointer takes
// (GL_BYTE, GL_SHORT, GL_FIXED, GL_FLOAT) and their sizes in bytes; 0 for
// any other type.
constexpr std::uint32_t TypeByte = 0x1400;
constexpr std::uint32_t TypeShort = 0x1402;
constexpr std::uint32_t TypeFloat = 0x1406;
constexpr std::uint32_t TypeFixed = 0x140C;

constexpr int ComponentSize(std::uint32_t type)
{
    switch (type) {
    case TypeByte:
        return 1;
    case TypeShort:
        return 2;
    case TypeFloat:
    case TypeFixed:
        return 4;
    default:
        return 0;
    }
}

} // namespace App::LevelBackdropFormat
