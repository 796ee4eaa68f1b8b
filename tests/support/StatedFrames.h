#pragma once

// The length libsndfile states for a sound file when it opens it, before
// any decoding; -1 when it does not open it. An Ogg stream has no length in
// a header: libsndfile 1.2.2 and later take the last complete page's, so a
// stream cut inside its last page states no more than is there, where
// 1.2.0 states none (SF_COUNT_MAX).
#include <sndfile.h>

#include <cstdint>
#include <string>

namespace TestSupport {

inline std::int64_t StatedFrames(std::string const& path)
{
    SF_INFO info{};
    SNDFILE* const file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return -1;
    }
    sf_close(file);
    return info.frames;
}

} // namespace TestSupport
