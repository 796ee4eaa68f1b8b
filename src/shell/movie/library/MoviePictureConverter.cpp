/*
 * Scales one decoded picture at a time to its fitted size in RGBA, then packs its rows. The
 * scaler, the aligned frame and the packed buffer are kept between pictures, and the span handed
 * out points into that buffer.
 */
#include "shell/movie/library/MoviePictureConverter.h"

#include "shell/movie/library/MoviePictureSize.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstddef>

namespace App {

namespace {

constexpr int BytesPerPixel = 4;
// libswscale writes RGBA in blocks of 16 pixels: rows aligned to 64 bytes
// hold a row's last block whole, and FFmpeg pads the frame past its last row.
constexpr int RowAlignment = 16 * BytesPerPixel;

} // namespace

MoviePictureConverter::MoviePictureConverter(int maxWidth, int maxHeight)
    : m_MaxWidth(maxWidth)
    , m_MaxHeight(maxHeight)
    , m_Rgba(MovieCodec::MakeFrame())
{
}

bool MoviePictureConverter::Convert(AVFrame const& picture, MoviePicture& into)
{
    PictureSize const size = FittedPictureSize(picture.width, picture.height, m_MaxWidth, m_MaxHeight);
    // sws_getCachedContext returns the old context when nothing changed and otherwise frees it, so
    // ownership is released to it first; keeping it would free it twice.
    m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), picture.width, picture.height,
                                        static_cast<AVPixelFormat>(picture.format), size.width, size.height,
                                        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // The order matters: the frame must be fitted before its data pointers are read. Fewer rows
    // written than asked counts as failure.
    if (!m_Scaler || !FitFrame(size.width, size.height) ||
        sws_scale(m_Scaler.get(), picture.data, picture.linesize, 0, picture.height, m_Rgba->data,
                  m_Rgba->linesize) != size.height) {
        return false;
    }
    int const rowBytes = size.width * BytesPerPixel;
    std::size_t const bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(size.height);
    m_Pixels.resize(bytes);
    // Drops the padding: a row 50 pixels wide holds 200 bytes but takes 256 in the frame.
    av_image_copy_plane(m_Pixels.data(), rowBytes, m_Rgba->data[0], m_Rgba->linesize[0], rowBytes, size.height);
    into.width = size.width;
    into.height = size.height;
    into.rgba = std::span<std::uint8_t const>(m_Pixels.data(), bytes);
    return true;
}

bool MoviePictureConverter::FitFrame(int width, int height)
{
    if (m_Rgba->data[0] != nullptr && m_Rgba->width == width && m_Rgba->height == height) {
        return true;
    }
    // Unref also clears the format and size, so they are set again before the buffer is allocated.
    av_frame_unref(m_Rgba.get());
    m_Rgba->format = AV_PIX_FMT_RGBA;
    m_Rgba->width = width;
    m_Rgba->height = height;
    return av_frame_get_buffer(m_Rgba.get(), RowAlignment) >= 0;
}

} // namespace App
