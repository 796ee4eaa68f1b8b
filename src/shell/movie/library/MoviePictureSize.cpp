/*
 * Decides which picture sizes are accepted and at what size an accepted picture is shown. Sizes
 * can be refused early, from what the stream headers state, or for any width and height a caller
 * passes; both ways end in the same check and the same MovieError text.
 */
#include "shell/movie/library/MoviePictureSize.h"

#include "shell/movie/library/MovieDecoding.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace App {

namespace {

struct ParserDeleter {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};

struct StatedSize {
    int width = 0;
    int height = 0;
};

// The size the picture stream's header states: FFmpeg's MPEG-4 parser reads
// the header as though it were a picture, which decodes nothing. 0 x 0 when
// the stream has no header of its own before its pictures.
StatedSize StatedPictureSize(std::string const& path, AVCodecParameters const& stream)
{
    if (stream.codec_id != AV_CODEC_ID_MPEG4 || stream.extradata == nullptr || stream.extradata_size <= 0) {
        return {};
    }
    std::unique_ptr<AVCodecParserContext, ParserDeleter> const parser(av_parser_init(AV_CODEC_ID_MPEG4));
    MovieCodec::CodecPtr const context(avcodec_alloc_context3(nullptr));
    if (!parser || !context) {
        throw MovieError(path + " cannot be read: out of memory");
    }
    // Says that the buffer is complete, so the parser reads it at once instead of waiting for the
    // start of a next frame.
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    std::uint8_t* whole = nullptr;
    int wholeSize = 0;
    // The result is the size left in the context, not the bytes consumed; if the parser finds
    // none, it stays 0 x 0.
    av_parser_parse2(parser.get(), context.get(), &whole, &wholeSize, stream.extradata, stream.extradata_size,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    return {context->width, context->height};
}

} // namespace

bool IsShowablePictureSize(int width, int height)
{
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide;
}

PictureSize FittedPictureSize(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= maxWidth && height <= maxHeight) {
        return {width, height};
    }
    // The smaller ratio makes both sides fit: 1920 x 1080 into 1280 x 800 takes 0.667, not 0.741,
    // and gives 1280 x 720.
    double const scale = std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    auto const side = [scale](int length, int most) {
        // A thin picture could round to nothing: 4000 x 1 into 1000 x 1000 gives a height of 0.25,
        // raised to 1. The limits must be at least 1, or the clamp's range is invalid.
        return std::clamp(static_cast<int>(std::lround(length * scale)), 1, most);
    };
    return {side(width, maxWidth), side(height, maxHeight)};
}

std::string LargerThanShown()
{
    return "larger than the game shows (at most " + std::to_string(MaxPictureSide) + " pixels on a side)";
}

void RefuseUnshowablePictures(std::string const& path, int width, int height)
{
    if (!IsShowablePictureSize(width, height)) {
        throw MovieError(path + " has pictures of " + std::to_string(width) + " x " + std::to_string(height) + ", " +
                         LargerThanShown());
    }
}

void RefuseLargePictures(std::string const& path, AVFormatContext const& input)
{
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        AVCodecParameters const& stream = *input.streams[i]->codecpar;
        if (stream.codec_type != AVMEDIA_TYPE_VIDEO) {
            continue;
        }
        // Only 0 x 0 means that no size was stated; a size with a single side of 0 goes on and is
        // refused.
        if (StatedSize const stated = StatedPictureSize(path, stream); stated.width != 0 || stated.height != 0) {
            RefuseUnshowablePictures(path, stated.width, stated.height);
        }
    }
}

} // namespace App
