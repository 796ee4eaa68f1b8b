#include "builder/MovieDamage.h"

#include "builder/PictureHeader.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Builder::MovieDamage {

using namespace MovieBoxes;

namespace {

// Sets a header's duration to 0: it stands `at` bytes into a header of
// version 0; in version 1 the times before it are twice as wide.
void ClearDuration(std::string& bytes, Box const& header, std::size_t at)
{
    bool const wide = bytes.at(header.body) == 1;
    WriteBig(bytes, header.body + at + (wide ? 8 : 0), wide ? 8 : 4, 0);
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

// The picture track's own header (the sequence and layer headers that give
// the size), from the decoder's description: after its object type, stream
// kind, buffer size, top and mean rates.
struct PictureHeaderSpan {
    std::size_t at = 0;
    std::size_t length = 0;
};

PictureHeaderSpan PictureHeaderIn(std::string const& bytes)
{
    PictureHeaderSpan span;
    span.at = DescriptorBody(bytes, DecoderDescription(bytes, Track::Pictures) + 13, 0x05, &span.length);
    if (span.at + span.length > bytes.size()) {
        Unexpected("the picture header");
    }
    return span;
}

std::string PictureHeaderOf(std::string const& bytes)
{
    PictureHeaderSpan const span = PictureHeaderIn(bytes);
    return bytes.substr(span.at, span.length);
}

// Compressed with zlib at its best: `head`, then `zeros` bytes of zeros,
// which are never held whole.
std::string Deflated(std::string const& head, std::uint64_t zeros)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("damaging a movie: zlib does not start");
    }
    std::string out;
    std::string chunk(std::size_t{1} << 16, '\0');
    std::string const zeroChunk(std::size_t{1} << 20, '\0');
    auto const pour = [&](char const* data, std::size_t size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = static_cast<uInt>(size);
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            result = deflate(&stream, flush);
            out.append(chunk.data(), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    };
    pour(head.data(), head.size(), Z_NO_FLUSH);
    for (std::uint64_t left = zeros; left > 0;) {
        std::size_t const size = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeroChunk.size()));
        pour(zeroChunk.data(), size, Z_NO_FLUSH);
        left -= size;
    }
    pour(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A box type: four characters.
void CheckType(char const* type)
{
    if (std::strlen(type) != 4) {
        throw std::runtime_error(std::string("damaging a movie: a box type of four characters, not ") + type);
    }
}

// The index, checked to be the last box of the file, as the builder writes it.
Box LastBoxIndex(std::string const& bytes)
{
    Box const moov = MovieBox(bytes);
    if (moov.end != bytes.size() || moov.largeSize) {
        Unexpected("the index at the end");
    }
    return moov;
}

// The track's number, from its header.
std::uint32_t TrackId(std::string const& bytes, Track track)
{
    Box const trak = TrackBox(bytes, track);
    Box const tkhd = Child(bytes, trak.body, trak.end, "tkhd");
    // After the version and flags and the two times, four bytes each in version 0.
    return U32(bytes, tkhd.body + (bytes.at(tkhd.body) == 0 ? 12 : 20));
}

// How long the track's first packet lasts, in ticks of its clock.
std::uint32_t FirstPacketTicks(std::string const& bytes, Track track)
{
    Box const stts = SampleTable(bytes, track, "stts");
    if (U32(bytes, stts.body + 4) == 0) {
        Unexpected("the packet times");
    }
    return U32(bytes, stts.body + 12);
}

// The sound track's tables, each a type and its contents, in place of its
// own. Each table moves those after it: each is found anew.
std::string WithSoundTables(std::string movie, std::string const (&tables)[4][2])
{
    for (auto const& [type, body] : tables) {
        std::vector<Box> const lineage = TrackLineage(movie, Track::Sound, {"mdia", "minf", "stbl", type.c_str()});
        movie = ReplaceBody(std::move(movie), lineage, body);
    }
    return movie;
}

// The track's edit list holds `count` edits, each `length` ticks of the
// movie's clock, edit i starting at i * step / per ticks of the track's.
std::string WithEdits(std::string movie, Track track, std::uint32_t count, std::uint64_t length, std::uint64_t step,
                      std::uint64_t per)
{
    // Each edit: its length on the movie's clock, where it starts on the
    // track's, and its rate (1.0 in 16.16 bits).
    std::string edits = TableHead(count);
    edits.reserve(edits.size() + 12 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
        edits += Big(length, 4) + Big(i * step / per, 4) + Big(0x10000, 4);
    }
    std::vector<Box> const lineage = TrackLineage(movie, track, {"edts", "elst"});
    return ReplaceBody(std::move(movie), lineage, edits);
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
    std::string const header = PictureHeaderOf(other);
    Packets const packets = PacketsOf(movie, Track::Pictures);
    if (index < 0 || static_cast<std::size_t>(index) >= packets.offsets.size()) {
        Unexpected("the picture to resize from");
    }
    std::string const picture = movie.substr(packets.offsets[static_cast<std::size_t>(index)],
                                             packets.sizes[static_cast<std::size_t>(index)]);
    return ReplacePacket(std::move(movie), Track::Pictures, index, header + picture);
}

std::string PicturesReplacedFrom(std::string movie, int index, std::string const& other)
{
    std::string const header = PictureHeaderOf(other);
    Packets const theirs = PacketsOf(other, Track::Pictures);
    std::size_t const count = PacketsOf(movie, Track::Pictures).offsets.size();
    if (index < 0 || static_cast<std::size_t>(index) >= count || theirs.offsets.size() < count) {
        Unexpected("the pictures to replace");
    }
    for (auto i = static_cast<std::size_t>(index); i < count; ++i) {
        std::string const picture = other.substr(theirs.offsets[i], theirs.sizes[i]);
        movie = ReplacePacket(std::move(movie), Track::Pictures, static_cast<int>(i),
                              i == static_cast<std::size_t>(index) ? header + picture : picture);
    }
    return movie;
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
    return WithSoundTables(std::move(movie), tables);
}

std::string MillisecondEdits(std::string movie, Track track, std::uint32_t count)
{
    Box const moov = MovieBox(movie);
    std::uint32_t const movieTicks = Timescale(movie, Child(movie, moov.body, moov.end, "mvhd"));
    std::uint64_t const trackTicks = Timescale(movie, Path(movie, TrackBox(movie, track), {"mdia", "mdhd"}));
    if (movieTicks % 1000 != 0) {
        Unexpected("the movie's clock");
    }
    return WithEdits(std::move(movie), track, count, movieTicks / 1000, trackTicks, 1000);
}

std::string WholeTrackEdits(std::string movie, Track track, std::uint32_t count)
{
    Box const moov = MovieBox(movie);
    std::uint64_t const movieTicks = Timescale(movie, Child(movie, moov.body, moov.end, "mvhd"));
    std::uint64_t const trackTicks = Timescale(movie, Path(movie, TrackBox(movie, track), {"mdia", "mdhd"}));
    // The track's length: each run of packets' count times their length.
    Box const stts = SampleTable(movie, track, "stts");
    std::uint64_t length = 0;
    for (std::uint32_t run = 0, runs = U32(movie, stts.body + 4); run < runs; ++run) {
        std::size_t const entry = stts.body + 8 + 8 * std::size_t{run};
        length += std::uint64_t{U32(movie, entry)} * U32(movie, entry + 4);
    }
    std::uint64_t const onMovieClock = (length * movieTicks + trackTicks - 1) / trackTicks;
    if (trackTicks == 0 || onMovieClock > 0xffffffffu) {
        Unexpected("the track's length");
    }
    return WithEdits(std::move(movie), track, count, onMovieClock, 0, 1);
}

std::string WithoutStatedLength(std::string movie)
{
    Box const moov = MovieBox(movie);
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
    PictureHeaderSpan const header = PictureHeaderIn(movie);
    movie.replace(header.at, header.length,
                  PictureHeader::WithSize(movie.substr(header.at, header.length), width, height));
    return movie;
}

std::string IndexRenamed(std::string movie, char const* type)
{
    CheckType(type);
    movie.replace(MovieBox(movie).start + 4, 4, type);
    return movie;
}

std::string IndexSizedToFileEnd(std::string movie)
{
    Box const moov = LastBoxIndex(movie);
    movie.replace(moov.start, 8, Big(1, 4) + "moov" + Big(8, 8));
    return movie;
}

std::string IndexCompressed(std::string const& movie, std::uint32_t padding)
{
    Box const moov = LastBoxIndex(movie);
    std::string const paddingHead = padding > 0 ? Big(std::uint64_t{8} + padding, 4) + "free" : "";
    std::uint64_t const inflated = moov.end - moov.start + paddingHead.size() + padding;
    if (padding > 0xffffffffu - 8 || inflated > 0xffffffffu) {
        throw std::runtime_error("damaging a movie: an index of more than 4 GB cannot be compressed");
    }
    std::string const head =
        Big(inflated, 4) + "moov" + movie.substr(moov.body, moov.end - moov.body) + paddingHead;
    std::string const compressed = MakeBox(
        "cmov", MakeBox("dcom", "zlib") + MakeBox("cmvd", Big(inflated, 4) + Deflated(head, padding)));
    return movie.substr(0, moov.start) + MakeBox("moov", compressed);
}

std::string EditListIn(std::string movie, Track track, char const* type)
{
    CheckType(type);
    Box const trak = TrackBox(movie, track);
    movie.replace(Child(movie, trak.body, trak.end, "edts").start + 4, 4, type);
    return movie;
}

std::string FrameSizesIn(std::string movie, Track track, char const* type)
{
    CheckType(type);
    Box const stsz = SampleTable(movie, track, "stsz");
    std::string const sizes = movie.substr(stsz.start, stsz.end - stsz.start);
    std::vector<Box> const tables = TrackLineage(movie, track, {"mdia", "minf", "stbl"});
    Box const& stbl = tables.back();
    std::string const others =
        movie.substr(stbl.body, stsz.start - stbl.body) + movie.substr(stsz.end, stbl.end - stsz.end);
    movie = ReplaceBody(std::move(movie), tables, others);
    std::vector<Box> const trak = TrackLineage(movie, track, {});
    std::string const body = movie.substr(trak.back().body, trak.back().end - trak.back().body) + MakeBox(type, sizes);
    return ReplaceBody(std::move(movie), trak, body);
}

std::string FragmentClaiming(std::string movie, Track track, std::uint32_t count, bool sampleDurations)
{
    std::uint32_t const id = TrackId(movie, track);
    std::uint32_t const ticks = FirstPacketTicks(movie, track);
    Packets const packets = PacketsOf(movie, track);
    // The track's defaults: its first description, and its first packet's length and size.
    std::string const trex = MakeBox("trex", Big(0, 4) + Big(id, 4) + Big(1, 4) + Big(ticks, 4) +
                                                 Big(packets.sizes.at(0), 4) + Big(0, 4));
    Box const moov = LastBoxIndex(movie);
    std::string const index = movie.substr(moov.body, moov.end - moov.body) + MakeBox("mvex", trex);
    movie = ReplaceBody(std::move(movie), {moov}, index);
    // The fragment follows the index. Its samples start at the track's first
    // packet, counted back from the fragment's own start.
    std::size_t const fragment = movie.size();
    std::string const mfhd = MakeBox("mfhd", Big(0, 4) + Big(1, 4));
    std::string const tfhd = MakeBox("tfhd", Big(0x020000, 4) + Big(id, 4)); // data counted from the fragment
    std::uint32_t const flags = 0x000001 | (sampleDurations ? 0x000100 : 0);
    auto const dataOffset = static_cast<std::uint32_t>(static_cast<std::int64_t>(packets.offsets.at(0)) -
                                                       static_cast<std::int64_t>(fragment));
    std::uint64_t const trunSize = 20 + (sampleDurations ? std::uint64_t{4} * count : 0);
    std::uint64_t const trafSize = 8 + tfhd.size() + trunSize;
    std::uint64_t const moofSize = 8 + mfhd.size() + trafSize;
    if (moofSize > 0xffffffffu) {
        throw std::runtime_error("damaging a movie: a fragment of more than 4 GB");
    }
    movie += Big(moofSize, 4) + "moof" + mfhd + Big(trafSize, 4) + "traf" + tfhd + Big(trunSize, 4) + "trun" +
             Big(flags, 4) + Big(count, 4) + Big(dataOffset, 4);
    if (sampleDurations) {
        // The file ends after the fourth.
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, 4); ++i) {
            movie += Big(ticks, 4);
        }
    }
    return movie;
}

std::string SoundInOnePacket(std::string movie, std::uint32_t frames)
{
    Packets const packets = PacketsOf(movie, Track::Sound);
    std::uint32_t const ticks = FirstPacketTicks(movie, Track::Sound);
    if (packets.offsets.empty() || std::uint64_t{frames} * ticks > 0xffffffffu) {
        Unexpected("the sound to pack");
    }
    std::string packet;
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::size_t const each = i % packets.offsets.size();
        packet.append(movie, packets.offsets[each], packets.sizes[each]);
    }
    // The packet goes at the end of the packets, before the index: no packet moves.
    Box const mdat = Child(movie, 0, movie.size(), "mdat");
    std::size_t const at = mdat.end;
    if (MovieBox(movie).start < at) {
        Unexpected("the index before the packets");
    }
    movie.insert(at, packet);
    Grow(movie, mdat, static_cast<std::int64_t>(packet.size()));
    // One packet, lasting as long as its frames, alone in its chunk; the
    // other packets stay in the file, no longer named.
    std::string const tables[][2] = {
        {"stts", TableHead(1) + Big(1, 4) + Big(std::uint64_t{frames} * ticks, 4)},
        {"stsc", TableHead(1) + Big(1, 4) + Big(1, 4) + Big(1, 4)},
        {"stsz", Big(0, 4) + Big(0, 4) + Big(1, 4) + Big(packet.size(), 4)},
        {"stco", TableHead(1) + Big(at, 4)},
    };
    return WithSoundTables(std::move(movie), tables);
}

} // namespace Builder::MovieDamage
