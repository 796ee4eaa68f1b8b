#include "builder/MovieDamage.h"

#include "builder/PictureHeader.h"

#include <cstddef>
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
    Box const moov = MovieBox(movie);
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
    std::size_t length = 0;
    std::size_t const header = DescriptorBody(movie, DecoderDescription(movie, Track::Pictures) + 13, 0x05, &length);
    if (header + length > movie.size()) {
        Unexpected("the picture header");
    }
    movie.replace(header, length, PictureHeader::WithSize(movie.substr(header, length), width, height));
    return movie;
}

} // namespace Builder::MovieDamage
