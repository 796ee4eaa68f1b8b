#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The boxes of a movie the builder wrote, found and rewritten in its bytes:
// the tools the damaged copies of a movie are made with. Each throws
// std::runtime_error when the movie is not laid out as the builder writes.
namespace Builder::MovieBoxes {

enum class Track { Pictures, Sound };

[[noreturn]] void Unexpected(std::string const& what);

// Big-endian numbers of `count` bytes.
std::uint64_t ReadBig(std::string const& bytes, std::size_t at, int count);
void WriteBig(std::string& bytes, std::size_t at, int count, std::uint64_t value);
std::uint32_t U32(std::string const& bytes, std::size_t at);
std::string Big(std::uint64_t value, int count);
// A table's version and flags (all 0), then its count of entries.
std::string TableHead(std::size_t count);
// A box of that type around `body`.
std::string MakeBox(char const* type, std::string const& body);

// An MP4 box: where it starts, where its contents start, where it ends.
struct Box {
    std::size_t start = 0;
    std::size_t body = 0;
    std::size_t end = 0;
    bool largeSize = false;
};

std::vector<Box> BoxesIn(std::string const& bytes, std::size_t from, std::size_t to);
bool IsType(std::string const& bytes, Box const& box, char const* type);
Box Child(std::string const& bytes, std::size_t from, std::size_t to, char const* type);
Box Path(std::string const& bytes, Box box, std::initializer_list<char const*> types);
// The movie's index, the box that holds its tracks.
Box MovieBox(std::string const& bytes);
// Every track of the movie, a silent one's too.
std::vector<Box> TracksOf(std::string const& bytes);
Box TrackBox(std::string const& bytes, Track track);
Box SampleTable(std::string const& bytes, Track track, char const* type);
// The movie box, then the track's boxes down to the last type named: each
// inside the one before.
std::vector<Box> TrackLineage(std::string const& bytes, Track track, std::initializer_list<char const*> types);

// A box's size field set for a box `growth` bytes longer than it is.
void Grow(std::string& bytes, Box const& box, std::int64_t growth);
// Puts `body` in place of the contents of the last box of `lineage`, the
// boxes around it growing with it. The index lies after the packets, as the
// builder writes it, so no packet moves.
std::string ReplaceBody(std::string bytes, std::vector<Box> const& lineage, std::string const& body);

// The ticks a second of a movie's or a track's clock, from its header (mvhd, mdhd).
std::uint32_t Timescale(std::string const& bytes, Box const& header);

// The chunk offsets of a track: where each stands and how wide it is.
struct ChunkOffsets {
    std::size_t first = 0;
    std::size_t count = 0;
    int width = 4;
};
ChunkOffsets ChunksOf(std::string const& bytes, Track track);

// Where each packet of a track lies and how long it is.
struct Packets {
    std::vector<std::size_t> offsets;
    std::vector<std::size_t> sizes;
    std::size_t sizeTable = 0; // where the table of sizes starts; 0 when all are one size
};
Packets PacketsOf(std::string const& bytes, Track track);
// Puts `replacement` in place of a packet's bytes; the packets and chunks
// after it move along.
std::string ReplacePacket(std::string bytes, Track track, int index, std::string const& replacement);

} // namespace Builder::MovieBoxes
