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
// The sound track's tables name `count` frames, each of them its first frame
// again: the file grows by 4 bytes a frame, the sound by a frame's length.
std::string SoundFrameRepeated(std::string movie, std::uint32_t count);
// The track's edit list holds `count` edits, each a millisecond of the track
// from where the one before ended.
std::string MillisecondEdits(std::string movie, Track track, std::uint32_t count);
// The movie states no length: the duration is 0 in its header and in each
// track's.
std::string WithoutStatedLength(std::string movie);
// Picture `index` lasts `ticks` ticks of the picture track's clock, so those
// after it come that much later.
std::string PictureLasting(std::string movie, int index, std::uint32_t ticks);
// The picture header in the track's description states width x height (each
// at most 8191); the pictures themselves are left as they are.
std::string PicturesSized(std::string movie, int width, int height);

} // namespace Builder::MovieDamage
