#pragma once

#include "builder/Sample.h"

#include <string>
#include <vector>

namespace Builder {

constexpr int SynthRate = 22050;

// Mixes a sample's voices into mono frames at SynthRate, clipped to [-1, 1].
std::vector<float> RenderSample(std::vector<Voice> const& voices);

// Plays the music's tracks together once through: each track is a line of
// space-separated notes, one per eighth note ("C4", "F#3", "Bb5"), "-" a rest
// and "." holding the note before. A bad note throws SourceError at the
// music's line.
std::vector<float> RenderMusic(MusicSource const& music);

// The first token of a track's notes that is neither a note, "-" nor ".",
// or empty when all are good.
std::string FindBadNote(std::string const& notes);

} // namespace Builder
