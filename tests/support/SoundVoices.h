#pragma once

#include "audio/ISoundManager.h"

#include <box2d/b2_math.h>

#include <string>
#include <vector>

namespace TestSupport {

// Sounds a test can watch: each is loaded under its name as a silent sample
// of 30 s at a rate of its own, so it is still playing when the test looks
// and is told apart from every other sample by that rate.
//
// Loads the marked sample (written to `path`) into the sound manager.
void LoadMarkedSample(ZAudio::ISoundManager& sounds, std::string const& name, std::string const& path,
                      int sampleRate);
// Where the voices that play a sample of the rate are now (none when the
// sound manager is not OpenAL's).
std::vector<b2Vec2> VoicesPlaying(ZAudio::ISoundManager const* sounds, int sampleRate);

} // namespace TestSupport
