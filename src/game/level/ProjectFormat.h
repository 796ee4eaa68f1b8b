#pragma once

#include "util/BinaryReader.h"

// The project file and texture-group streams, shared by the readers (Project)
// and the asset writer so that the two cannot drift.
//
// Project file (gzip, little-endian): type identifier; project property list;
// i32 level count, then per level u64 id, string file name, property list;
// sample table (string map: sample name to file name); i32 music count, then
// per track u64 id, string file name, property list; i32 template count, then
// that many object records. A count of zero or below means none.
//
// Texture group (gzip): 16 bytes not checked; i32 texture count; that many
// texture records.
namespace App::ProjectFormat {

constexpr ZUtil::BinaryReader::TypeIdentifier TypeIdentifier = {
    0x49, 0xed, 0xd5, 0xf7, 0x2b, 0x4e, 0x7b, 0x45, 0xad, 0x7d, 0x51, 0x00, 0xdc, 0x53, 0x65, 0x34};

constexpr char const* WrongTypeMessage = "Supplied file is not a project for this platform.";

// Where the game looks for its data, each under the resource folder.
constexpr char const* ProjectFile = "Media/project.pgame";
constexpr char const* LevelsFolder = "/Media/Levels/";
constexpr char const* SamplesFolder = "/Media/Samples/";
constexpr char const* MusicFolder = "/Media/Music/";
constexpr char const* VideoFolder = "/Media/Video/";
constexpr char const* TextureGroupsFolder = "/Media/Texture Groups/";

} // namespace App::ProjectFormat
