/*
 * Finds and rewrites the boxes of an MP4 held in a string, by byte position. Lookups go from the
 * file's top boxes to moov, to a track, to its sample tables; ReplaceBody and ReplacePacket splice
 * new bytes in, then correct the sizes and offsets the splice made stale. A Box is only a set of
 * positions, so one that reached past a splice must be looked up again before further use. A
 * missing box, an impossible size or tables that disagree end in Unexpected, which throws.
 */
#include "builder/MovieBoxes.h"

#include <stdexcept>

namespace Builder::MovieBoxes {

void Unexpected(std::string const& what)
{
    throw std::runtime_error("damaging a movie: " + what + " is not as the builder writes it");
}

std::uint64_t ReadBig(std::string const& bytes, std::size_t at, int count)
{
    if (at + static_cast<std::size_t>(count) > bytes.size()) {
        Unexpected("the file's length");
    }
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Overwrites bytes that must already be there, from the last to the first. Bits above `count`
// bytes are dropped: 0x12345 in 2 bytes becomes 23 45.
void WriteBig(std::string& bytes, std::size_t at, int count, std::uint64_t value)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    }
}

std::uint32_t U32(std::string const& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(ReadBig(bytes, at, 4));
}

std::vector<Box> BoxesIn(std::string const& bytes, std::size_t from, std::size_t to)
{
    std::vector<Box> boxes;
    for (std::size_t at = from; at + 8 <= to;) {
        Box box{at, at + 8, 0, false};
        std::uint64_t size = U32(bytes, at);
        // A size of 1 means the real one follows the type in 8 bytes, which puts the contents 16
        // bytes in; a size of 0 means the box runs to the end of the range.
        if (size == 1) {
            size = ReadBig(bytes, at + 8, 8);
            box.body = at + 16;
            box.largeSize = true;
        } else if (size == 0) {
            size = to - at;
        }
        if (size < box.body - at || size > to - at) {
            Unexpected("a box's size");
        }
        box.end = at + size;
        boxes.push_back(box);
        at = box.end;
    }
    return boxes;
}

bool IsType(std::string const& bytes, Box const& box, char const* type)
{
    return bytes.compare(box.start + 4, 4, type) == 0;
}

Box Child(std::string const& bytes, std::size_t from, std::size_t to, char const* type)
{
    for (Box const& box : BoxesIn(bytes, from, to)) {
        if (IsType(bytes, box, type)) {
            return box;
        }
    }
    Unexpected(std::string("the box ") + type);
}

// Each box passed through must hold nothing but boxes from its body on; one with fields of its own
// first, such as stsd, can only come last.
Box Path(std::string const& bytes, Box box, std::initializer_list<char const*> types)
{
    for (char const* type : types) {
        box = Child(bytes, box.body, box.end, type);
    }
    return box;
}

Box MovieBox(std::string const& bytes) { return Child(bytes, 0, bytes.size(), "moov"); }

std::vector<Box> TracksOf(std::string const& bytes)
{
    Box const moov = MovieBox(bytes);
    std::vector<Box> tracks;
    for (Box const& box : BoxesIn(bytes, moov.body, moov.end)) {
        if (IsType(bytes, box, "trak")) {
            tracks.push_back(box);
        }
    }
    return tracks;
}

Box TrackBox(std::string const& bytes, Track track)
{
    char const* const handler = track == Track::Pictures ? "vide" : "soun";
    for (Box const& trak : TracksOf(bytes)) {
        if (bytes.compare(Path(bytes, trak, {"mdia", "hdlr"}).body + 8, 4, handler) == 0) {
            return trak;
        }
    }
    Unexpected(std::string("the ") + handler + " track");
}

Box SampleTable(std::string const& bytes, Track track, char const* type)
{
    return Path(bytes, TrackBox(bytes, track), {"mdia", "minf", "stbl", type});
}

std::vector<Box> TrackLineage(std::string const& bytes, Track track, std::initializer_list<char const*> types)
{
    std::vector<Box> lineage{MovieBox(bytes), TrackBox(bytes, track)};
    for (char const* type : types) {
        lineage.push_back(Child(bytes, lineage.back().body, lineage.back().end, type));
    }
    return lineage;
}

void Grow(std::string& bytes, Box const& box, std::int64_t growth)
{
    // A negative growth wraps around, and the unsigned sum still comes out right: 100 bytes and
    // -20 give 80.
    std::uint64_t const size = box.end - box.start + static_cast<std::uint64_t>(growth);
    if (box.largeSize) {
        WriteBig(bytes, box.start + 8, 8, size);
    } else if (size <= 0xffffffffu) {
        WriteBig(bytes, box.start, 4, size);
    } else {
        Unexpected("a box's size");
    }
}

std::string ReplaceBody(std::string bytes, std::vector<Box> const& lineage, std::string const& body)
{
    // Chunk offsets are positions in the file, so growth ahead of the packets would make them
    // wrong.
    if (lineage.front().start < Child(bytes, 0, bytes.size(), "mdat").end) {
        Unexpected("the index before the packets");
    }
    Box const& box = lineage.back();
    auto const growth = static_cast<std::int64_t>(body.size()) - static_cast<std::int64_t>(box.end - box.body);
    bytes.replace(box.body, box.end - box.body, body);
    // The size fields all lie before the replaced bytes, so the starts in lineage still hold, and
    // the ends still give the old sizes that growth is added to.
    for (Box const& each : lineage) {
        Grow(bytes, each, growth);
    }
    return bytes;
}

std::string Big(std::uint64_t value, int count)
{
    std::string bytes(static_cast<std::size_t>(count), '\0');
    WriteBig(bytes, 0, count, value);
    return bytes;
}

std::string TableHead(std::size_t count) { return Big(0, 4) + Big(count, 4); }

std::string MakeBox(char const* type, std::string const& body) { return Big(8 + body.size(), 4) + type + body; }

std::uint32_t Timescale(std::string const& bytes, Box const& header)
{
    // Version and flags take 4 bytes, then come two times of 4 bytes each in version 0 or 8 each
    // otherwise: 12 or 20.
    return U32(bytes, header.body + (bytes.at(header.body) == 0 ? 12 : 20));
}

ChunkOffsets ChunksOf(std::string const& bytes, Track track)
{
    Box const stbl = Path(bytes, TrackBox(bytes, track), {"mdia", "minf", "stbl"});
    for (Box const& box : BoxesIn(bytes, stbl.body, stbl.end)) {
        if (IsType(bytes, box, "stco") || IsType(bytes, box, "co64")) {
            return ChunkOffsets{box.body + 8, U32(bytes, box.body + 4), IsType(bytes, box, "co64") ? 8 : 4};
        }
    }
    Unexpected("the chunk offsets");
}

Packets PacketsOf(std::string const& bytes, Track track)
{
    Packets packets;
    Box const stsz = SampleTable(bytes, track, "stsz");
    std::uint32_t const commonSize = U32(bytes, stsz.body + 4);
    std::uint32_t const count = U32(bytes, stsz.body + 8);
    // With a common size the file has no table of sizes; sizeTable stays 0 and ReplacePacket
    // refuses the track.
    if (commonSize == 0) {
        packets.sizeTable = stsz.body + 12;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        packets.sizes.push_back(commonSize != 0 ? commonSize : U32(bytes, stsz.body + 12 + 4 * std::size_t{i}));
    }
    Box const stsc = SampleTable(bytes, track, "stsc");
    std::uint32_t const runs = U32(bytes, stsc.body + 4);
    ChunkOffsets const chunks = ChunksOf(bytes, track);
    std::size_t run = 0;
    // With runs of (first chunk 1, 3 packets) and (first chunk 3, 2 packets), chunks 0 and 1 here
    // take 3 packets each and later ones 2.
    for (std::size_t chunk = 0; chunk < chunks.count && packets.offsets.size() < count; ++chunk) {
        // Each run of chunks gives its first chunk (from 1) and its packets per chunk.
        while (run + 1 < runs && U32(bytes, stsc.body + 8 + 12 * (run + 1)) <= chunk + 1) {
            ++run;
        }
        std::size_t at = ReadBig(bytes, chunks.first + chunk * static_cast<std::size_t>(chunks.width), chunks.width);
        // Packets of a chunk lie back to back: a chunk at 1000 with sizes 30 and 20 gives offsets
        // 1000 and 1030.
        for (std::uint32_t i = U32(bytes, stsc.body + 8 + 12 * run + 4); i > 0 && packets.offsets.size() < count; --i) {
            packets.offsets.push_back(at);
            at += packets.sizes[packets.offsets.size() - 1];
        }
    }
    if (packets.offsets.size() != count) {
        Unexpected("the packet table");
    }
    return packets;
}

std::string ReplacePacket(std::string bytes, Track track, int index, std::string const& replacement)
{
    Packets const packets = PacketsOf(bytes, track);
    auto const i = static_cast<std::size_t>(index);
    if (index < 0 || i >= packets.sizes.size() || packets.sizeTable == 0) {
        Unexpected("the packet to change");
    }
    std::size_t const at = packets.offsets[i];
    auto const growth = static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(packets.sizes[i]);
    Box const mdat = Child(bytes, 0, bytes.size(), "mdat");
    if (at < mdat.body || at + packets.sizes[i] > mdat.end) {
        Unexpected("the packet's place");
    }
    bytes.replace(at, packets.sizes[i], replacement);
    // Must come before ChunksOf: the walk over the top boxes steps by mdat's size to reach an
    // index behind it.
    Grow(bytes, mdat, growth);
    // Chunks of both tracks may lie after the packet, so both tables are corrected, and a movie
    // lacking either track throws.
    for (Track const each : {Track::Pictures, Track::Sound}) {
        ChunkOffsets const chunks = ChunksOf(bytes, each);
        for (std::size_t c = 0; c < chunks.count; ++c) {
            std::size_t const where = chunks.first + c * static_cast<std::size_t>(chunks.width);
            std::uint64_t const offset = ReadBig(bytes, where, chunks.width);
            // A chunk starting at the packet itself stays put: if 30 bytes at 1000 become 50, the
            // chunk at 1000 keeps its offset and one at 1200 moves to 1220.
            if (offset > at) {
                WriteBig(bytes, where, chunks.width, offset + static_cast<std::uint64_t>(growth));
            }
        }
    }
    // Looked up anew, since the table has moved if the index follows the packets.
    WriteBig(bytes, PacketsOf(bytes, track).sizeTable + 4 * i, 4, replacement.size());
    return bytes;
}

} // namespace Builder::MovieBoxes
