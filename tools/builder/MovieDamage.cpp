#include "builder/MovieDamage.h"

#include "builder/PictureHeader.h"

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Builder::MovieDamage {

namespace {

[[noreturn]] void Unexpected(std::string const& what)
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

// An MP4 box: where it starts, where its contents start, where it ends.
struct Box {
    std::size_t start = 0;
    std::size_t body = 0;
    std::size_t end = 0;
    bool largeSize = false;
};

std::vector<Box> BoxesIn(std::string const& bytes, std::size_t from, std::size_t to)
{
    std::vector<Box> boxes;
    for (std::size_t at = from; at + 8 <= to;) {
        Box box{at, at + 8, 0, false};
        std::uint64_t size = U32(bytes, at);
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

Box Path(std::string const& bytes, Box box, std::initializer_list<char const*> types)
{
    for (char const* type : types) {
        box = Child(bytes, box.body, box.end, type);
    }
    return box;
}

// Every track of the movie, a silent one's too.
std::vector<Box> TracksOf(std::string const& bytes)
{
    Box const moov = Child(bytes, 0, bytes.size(), "moov");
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

// The movie box, then the track's boxes down to the last type named: each
// inside the one before.
std::vector<Box> TrackLineage(std::string const& bytes, Track track, std::initializer_list<char const*> types)
{
    std::vector<Box> lineage{Child(bytes, 0, bytes.size(), "moov"), TrackBox(bytes, track)};
    for (char const* type : types) {
        lineage.push_back(Child(bytes, lineage.back().body, lineage.back().end, type));
    }
    return lineage;
}

// A box's size field set for a box `growth` bytes longer than it is.
void Grow(std::string& bytes, Box const& box, std::int64_t growth)
{
    std::uint64_t const size = box.end - box.start + static_cast<std::uint64_t>(growth);
    if (box.largeSize) {
        WriteBig(bytes, box.start + 8, 8, size);
    } else if (size <= 0xffffffffu) {
        WriteBig(bytes, box.start, 4, size);
    } else {
        Unexpected("a box's size");
    }
}

// Puts `body` in place of the contents of the last box of `lineage`, the
// boxes around it growing with it. The index lies after the packets, as the
// builder writes it, so no packet moves.
std::string ReplaceBody(std::string bytes, std::vector<Box> const& lineage, std::string const& body)
{
    if (lineage.front().start < Child(bytes, 0, bytes.size(), "mdat").end) {
        Unexpected("the index before the packets");
    }
    Box const& box = lineage.back();
    auto const growth = static_cast<std::int64_t>(body.size()) - static_cast<std::int64_t>(box.end - box.body);
    bytes.replace(box.body, box.end - box.body, body);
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

// A table's version and flags (all 0), then its count of entries.
std::string TableHead(std::size_t count) { return Big(0, 4) + Big(count, 4); }

// The ticks a second of a movie's or a track's clock, from its header (mvhd, mdhd).
std::uint32_t Timescale(std::string const& bytes, Box const& header)
{
    return U32(bytes, header.body + (bytes.at(header.body) == 0 ? 12 : 20));
}

// Sets a header's duration to 0: it stands `at` bytes into a header of
// version 0; in version 1 the times before it are twice as wide.
void ClearDuration(std::string& bytes, Box const& header, std::size_t at)
{
    bool const wide = bytes.at(header.body) == 1;
    WriteBig(bytes, header.body + at + (wide ? 8 : 0), wide ? 8 : 4, 0);
}

// The chunk offsets of a track: where each stands and how wide it is.
struct ChunkOffsets {
    std::size_t first = 0;
    std::size_t count = 0;
    int width = 4;
};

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

// Where each packet of a track lies and how long it is.
struct Packets {
    std::vector<std::size_t> offsets;
    std::vector<std::size_t> sizes;
    std::size_t sizeTable = 0; // where the table of sizes starts; 0 when all are one size
};

Packets PacketsOf(std::string const& bytes, Track track)
{
    Packets packets;
    Box const stsz = SampleTable(bytes, track, "stsz");
    std::uint32_t const commonSize = U32(bytes, stsz.body + 4);
    std::uint32_t const count = U32(bytes, stsz.body + 8);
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
    for (std::size_t chunk = 0; chunk < chunks.count && packets.offsets.size() < count; ++chunk) {
        // Each run of chunks gives its first chunk (from 1) and its packets per chunk.
        while (run + 1 < runs && U32(bytes, stsc.body + 8 + 12 * (run + 1)) <= chunk + 1) {
            ++run;
        }
        std::size_t at = ReadBig(bytes, chunks.first + chunk * static_cast<std::size_t>(chunks.width), chunks.width);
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

// Puts `replacement` in place of a packet's bytes; the packets and chunks
// after it move along.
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
    Grow(bytes, mdat, growth);
    for (Track const each : {Track::Pictures, Track::Sound}) {
        ChunkOffsets const chunks = ChunksOf(bytes, each);
        for (std::size_t c = 0; c < chunks.count; ++c) {
            std::size_t const where = chunks.first + c * static_cast<std::size_t>(chunks.width);
            std::uint64_t const offset = ReadBig(bytes, where, chunks.width);
            if (offset > at) {
                WriteBig(bytes, where, chunks.width, offset + static_cast<std::uint64_t>(growth));
            }
        }
    }
    WriteBig(bytes, PacketsOf(bytes, track).sizeTable + 4 * i, 4, replacement.size());
    return bytes;
}

// The header of sound frame `index`, checked to be an MPEG audio frame's.
std::size_t SoundFrameHeader(std::string const& bytes, int index)
{
    Packets const packets = PacketsOf(bytes, Track::Sound);
    auto const i = static_cast<std::size_t>(index);
    if (index < 0 || i >= packets.offsets.size() || packets.sizes[i] < 4) {
        Unexpected("the sound frame");
    }
    std::size_t const at = packets.offsets[i];
    if (static_cast<unsigned char>(bytes[at]) != 0xff || (static_cast<unsigned char>(bytes[at + 1]) & 0xe0) != 0xe0) {
        Unexpected("the sound frame's header");
    }
    return at;
}

// Skips a descriptor's tag and length (one to four bytes of seven bits);
// returns where its contents start, and their length.
std::size_t DescriptorBody(std::string const& bytes, std::size_t at, unsigned char tag, std::size_t* length = nullptr)
{
    if (at >= bytes.size() || static_cast<unsigned char>(bytes[at]) != tag) {
        Unexpected("the stream's description");
    }
    ++at;
    std::size_t size = 0;
    for (int i = 0; i < 4 && at < bytes.size(); ++i) {
        auto const byte = static_cast<unsigned char>(bytes[at++]);
        size = size << 7 | (byte & 0x7fu);
        if ((byte & 0x80) == 0) {
            if (length != nullptr) {
                *length = size;
            }
            return at;
        }
    }
    Unexpected("a descriptor's length");
}

// Where the decoder's description of a track starts: its object type, then
// the stream's kind, buffer and rates, then the decoder's own header.
std::size_t DecoderDescription(std::string const& bytes, Track track)
{
    Box const stsd = SampleTable(bytes, track, "stsd");
    Box const entry = BoxesIn(bytes, stsd.body + 8, stsd.end).at(0);
    // The fields of a visual or an audio sample entry come before its boxes.
    std::size_t const fields = track == Track::Pictures ? 78 : 28;
    Box const esds = Child(bytes, entry.body + fields, entry.end, "esds");
    std::size_t at = DescriptorBody(bytes, esds.body + 4, 0x03);
    unsigned char const flags = static_cast<unsigned char>(bytes.at(at + 2));
    at += 3;
    if ((flags & 0x80) != 0) {
        at += 2;
    }
    if ((flags & 0x40) != 0) {
        at += 1 + static_cast<unsigned char>(bytes.at(at));
    }
    if ((flags & 0x20) != 0) {
        at += 2;
    }
    return DescriptorBody(bytes, at, 0x04);
}

} // namespace

std::string SoundFrameInStereo(std::string movie, int index)
{
    std::size_t const at = SoundFrameHeader(movie, index);
    // The channel mode, the top two bits of the fourth byte: 3 mono, 0 stereo.
    if ((static_cast<unsigned char>(movie[at + 3]) & 0xc0) != 0xc0) {
        Unexpected("the sound frame's channels");
    }
    movie[at + 3] = static_cast<char>(movie[at + 3] & 0x3f);
    return movie;
}

std::string SoundFrameAtAnotherRate(std::string movie, int index)
{
    std::size_t const at = SoundFrameHeader(movie, index);
    // The rate's index, bits 2 and 3 of the third byte: 0 and 1 are
    // 22050 Hz and 24000 Hz in the half rates the builder's sound uses.
    auto const third = static_cast<unsigned char>(movie[at + 2]);
    movie[at + 2] = static_cast<char>((third & 0x0c) == 0 ? third | 0x04 : third & 0xf3);
    return movie;
}

std::string PictureSpacing(std::string movie, std::uint32_t delta)
{
    Box const stts = SampleTable(movie, Track::Pictures, "stts");
    for (std::uint32_t i = 0, runs = U32(movie, stts.body + 4); i < runs; ++i) {
        WriteBig(movie, stts.body + 8 + 8 * std::size_t{i} + 4, 4, delta);
    }
    return movie;
}

std::string WithoutEditLists(std::string movie)
{
    for (Box const& trak : TracksOf(movie)) {
        for (Box const& box : BoxesIn(movie, trak.body, trak.end)) {
            if (IsType(movie, box, "edts")) {
                movie.replace(box.start + 4, 4, "free");
            }
        }
    }
    return movie;
}

std::string SoundMarkedAs(std::string movie, std::uint8_t objectType)
{
    movie.at(DecoderDescription(movie, Track::Sound)) = static_cast<char>(objectType);
    return movie;
}

std::string EmptyPacket(std::string movie, Track track, int index)
{
    return ReplacePacket(std::move(movie), track, index, "");
}

std::string PicturesResizedFrom(std::string movie, int index, std::string const& other)
{
    // Object type, stream kind, buffer size, top and mean rates; then the
    // decoder's header, the sequence and layer headers that give the size.
    std::size_t length = 0;
    std::size_t const header = DescriptorBody(other, DecoderDescription(other, Track::Pictures) + 13, 0x05, &length);
    Packets const packets = PacketsOf(movie, Track::Pictures);
    if (index < 0 || static_cast<std::size_t>(index) >= packets.offsets.size() || header + length > other.size()) {
        Unexpected("the picture to resize from");
    }
    std::string const picture = movie.substr(packets.offsets[static_cast<std::size_t>(index)],
                                             packets.sizes[static_cast<std::size_t>(index)]);
    return ReplacePacket(std::move(movie), Track::Pictures, index, other.substr(header, length) + picture);
}

std::string SoundFrameRepeated(std::string movie, std::uint32_t count)
{
    Packets const packets = PacketsOf(movie, Track::Sound);
    Box const stts = SampleTable(movie, Track::Sound, "stts");
    if (packets.offsets.empty() || U32(movie, stts.body + 4) == 0) {
        Unexpected("the sound's tables");
    }
    std::string offsets = TableHead(count);
    offsets.reserve(offsets.size() + 4 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
        offsets += Big(packets.offsets[0], 4);
    }
    // Each frame as long as the first, alone in a chunk of its own, all the
    // chunks at the first frame.
    std::string const tables[][2] = {
        {"stts", TableHead(1) + Big(count, 4) + Big(U32(movie, stts.body + 12), 4)},
        {"stsc", TableHead(1) + Big(1, 4) + Big(1, 4) + Big(1, 4)},
        {"stsz", Big(0, 4) + Big(packets.sizes[0], 4) + Big(count, 4)},
        {"stco", offsets},
    };
    // Each table moves those after it: each is found anew.
    for (auto const& [type, body] : tables) {
        std::vector<Box> const lineage = TrackLineage(movie, Track::Sound, {"mdia", "minf", "stbl", type.c_str()});
        movie = ReplaceBody(std::move(movie), lineage, body);
    }
    return movie;
}

std::string MillisecondEdits(std::string movie, Track track, std::uint32_t count)
{
    Box const moov = Child(movie, 0, movie.size(), "moov");
    std::uint32_t const movieTicks = Timescale(movie, Child(movie, moov.body, moov.end, "mvhd"));
    std::uint64_t const trackTicks = Timescale(movie, Path(movie, TrackBox(movie, track), {"mdia", "mdhd"}));
    if (movieTicks % 1000 != 0) {
        Unexpected("the movie's clock");
    }
    // Each edit: its length on the movie's clock, where it starts on the
    // track's, and its rate (1.0 in 16.16 bits).
    std::string edits = TableHead(count);
    edits.reserve(edits.size() + 12 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
        edits += Big(movieTicks / 1000, 4) + Big(i * trackTicks / 1000, 4) + Big(0x10000, 4);
    }
    std::vector<Box> const lineage = TrackLineage(movie, track, {"edts", "elst"});
    return ReplaceBody(std::move(movie), lineage, edits);
}

std::string WithoutStatedLength(std::string movie)
{
    Box const moov = Child(movie, 0, movie.size(), "moov");
    // The duration's place in a header of version 0.
    ClearDuration(movie, Child(movie, moov.body, moov.end, "mvhd"), 16);
    for (Box const& trak : TracksOf(movie)) {
        ClearDuration(movie, Child(movie, trak.body, trak.end, "tkhd"), 20);
        ClearDuration(movie, Path(movie, trak, {"mdia", "mdhd"}), 16);
    }
    return movie;
}

std::string PictureLasting(std::string movie, int index, std::uint32_t ticks)
{
    Box const stts = SampleTable(movie, Track::Pictures, "stts");
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t run = 0, runs = U32(movie, stts.body + 4); run < runs; ++run) {
        std::size_t const entry = stts.body + 8 + 8 * std::size_t{run};
        lengths.insert(lengths.end(), U32(movie, entry), U32(movie, entry + 4));
    }
    if (index < 0 || static_cast<std::size_t>(index) >= lengths.size()) {
        Unexpected("the picture to make last");
    }
    lengths[static_cast<std::size_t>(index)] = ticks;
    // Runs of pictures of one length: a count, then the length.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::uint32_t const length : lengths) {
        if (runs.empty() || runs.back().second != length) {
            runs.emplace_back(0, length);
        }
        ++runs.back().first;
    }
    std::string table = TableHead(runs.size());
    for (auto const& [count, length] : runs) {
        table += Big(count, 4) + Big(length, 4);
    }
    std::vector<Box> const lineage = TrackLineage(movie, Track::Pictures, {"mdia", "minf", "stbl", "stts"});
    return ReplaceBody(std::move(movie), lineage, table);
}

std::string PicturesSized(std::string movie, int width, int height)
{
    std::size_t length = 0;
    std::size_t const header = DescriptorBody(movie, DecoderDescription(movie, Track::Pictures) + 13, 0x05, &length);
    if (header + length > movie.size()) {
        Unexpected("the picture header");
    }
    movie.replace(header, length, PictureHeader::WithSize(movie.substr(header, length), width, height));
    return movie;
}

} // namespace Builder::MovieDamage
