#pragma once

#include "builder/MovieBoxes.h"

#include <cstdint>
#include <string>

// Damaged copies of a movie the builder wrote, for the tests and the fuzz
// seeds: each takes the file's bytes and gives them back with one thing
// changed, the rest of the file still consistent. Each throws
// std::runtime_error when the movie is not laid out as the builder writes.
namespace Builder::MovieDamage {

using Track = MovieBoxes::Track;

// Sound frame `index` (an MPEG audio frame) says it is stereo; the builder's are mono.
std::string SoundFrameInStereo(std::string movie, int index);
// Sound frame `index` says it is sampled at another rate (24000 Hz for 22050 Hz).
std::string SoundFrameAtAnotherRate(std::string movie, int index);
// Every picture lies `delta` ticks of the picture track's clock after the one before.
std::string PictureSpacing(std::string movie, std::uint32_t delta);
// The tracks' edit lists are blanked out, so the packets play at their
// stamps as they stand, none cut away.
std::string WithoutEditLists(std::string movie);
// The sound track is marked as another codec by its MP4 object type (0x40 AAC, 0xDD Vorbis).
std::string SoundMarkedAs(std::string movie, std::uint8_t objectType);
// Packet `index` of the track holds no bytes.
std::string EmptyPacket(std::string movie, Track track, int index);
// From picture `index` on the pictures take the size of `other`'s, another
// movie of the builder's: its picture header goes in before that picture.
std::string PicturesResizedFrom(std::string movie, int index, std::string const& other);
// From picture `index` on the pictures are `other`'s own, of its size, its
// picture header before the first: `other` is a movie of the builder's with
// as many pictures, at the same rate.
std::string PicturesReplacedFrom(std::string movie, int index, std::string const& other);
// The sound track's tables name `count` frames, each of them its first frame
// again: the file grows by 4 bytes a frame, the sound by a frame's length.
std::string SoundFrameRepeated(std::string movie, std::uint32_t count);
// The track's edit list holds `count` edits, each a millisecond of the track
// from where the one before ended.
std::string MillisecondEdits(std::string movie, Track track, std::uint32_t count);
// The track's edit list holds `count` edits, each the whole track from its
// start: a reader indexes its packets once for each.
std::string WholeTrackEdits(std::string movie, Track track, std::uint32_t count);
// The movie states no length: the duration is 0 in its header and in each
// track's.
std::string WithoutStatedLength(std::string movie);
// Picture `index` lasts `ticks` ticks of the picture track's clock, so those
// after it come that much later.
std::string PictureLasting(std::string movie, int index, std::uint32_t ticks);
// The picture header in the track's description states width x height (each
// at most 8191); the pictures themselves are left as they are.
std::string PicturesSized(std::string movie, int width, int height);


// Forms of the index that a reader of MP4 files still reads, though a scan
// of the usual boxes would pass them over: with MillisecondEdits or
// SoundFrameRepeated, tables of any size that a scan would not see.

// The movie box (the index) under another type: "hoov", a name some writers
// gave it, or "free", a box to skip whose first child is then the movie's
// header.
std::string IndexRenamed(std::string movie, char const* type);
// The movie box's size is 1, and the 64-bit size that follows it 8, less than
// its own header: it is then taken to run to the end of the file.
std::string IndexSizedToFileEnd(std::string movie);
// The movie box compressed with zlib (cmov, holding dcom and cmvd), a free box
// of `padding` zero bytes added at its end first: at most 4 GB inflated, about
// a thousandth of that compressed.
std::string IndexCompressed(std::string const& movie, std::uint32_t padding = 0);
// The track's edit list box (edts) under another type, its list then inside
// a "moof", "mvex", "traf" or "tref" in the track.
std::string EditListIn(std::string movie, Track track, char const* type);
// The track's table of packet sizes (stsz), which counts its packets, moved
// from its sample table into a box of `type` ("tref", "moof") at the end of
// the track.
std::string FrameSizesIn(std::string movie, Track track, char const* type);

// The movie in fragments: the index says so (mvex, trex), and one fragment
// after it (moof) says the track has `count` more packets, of its first
// packet's length and size, from that packet on. With `sampleDurations` the
// fragment gives each its duration, and the file ends after the fourth.
std::string FragmentClaiming(std::string movie, Track track, std::uint32_t count, bool sampleDurations);

// The sound track is one packet of `frames` MPEG audio frames, its own frames
// over and over.
std::string SoundInOnePacket(std::string movie, std::uint32_t frames);

} // namespace Builder::MovieDamage
