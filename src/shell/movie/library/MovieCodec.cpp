/*
 * Wraps FFmpeg's C calls so that failed allocations throw and error codes become text.
 */
#include "shell/movie/library/MovieCodec.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <stdexcept>

namespace App::MovieCodec {

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Its result can be ignored: an unknown code still gets a generic text.
    av_strerror(code, text, sizeof text);
    return text;
}

FramePtr MakeFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        throw std::runtime_error("out of memory for a movie frame");
    }
    return frame;
}

PacketPtr MakePacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        throw std::runtime_error("out of memory for a movie packet");
    }
    return packet;
}

// The level is global to the process, not one movie's.
void QuietenLibraryLog() { av_log_set_level(AV_LOG_QUIET); }

} // namespace App::MovieCodec
