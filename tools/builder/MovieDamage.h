#pragma once

#include <cstdint>
#include <string>

// Damaged copies of a movie the builder wrote, for the tests and the fuzz
// seeds: each takes the file's bytes and gives them back with one thing
// changed, the rest of the file still consistent. Each throws
// std::runtime_error when the movie is not laid out as the builder writes.
namespace Builder::MovieDamage {

enum class Track { Pictures, Sound };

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
// The picture header in the track's description states width x height (each
// at most 8191); the pictures themselves are left as they are.
std::string PicturesSized(std::string movie, int width, int height);

} // namespace Builder::MovieDamage
