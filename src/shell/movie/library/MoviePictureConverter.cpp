#include "shell/movie/library/MoviePictureConverter.h"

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

MoviePictureConverter::MoviePictureConverter() : m_Rgba(MovieCodec::MakeFrame()) {}

bool MoviePictureConverter::Convert(AVFrame const& picture, MoviePicture& into)
{
    if (!Scale(picture, picture.width, picture.height)) {
        return false;
    }
    int const rowBytes = picture.width * BytesPerPixel;
    std::size_t const bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(picture.height);
    // A block's worth of bytes past the last row: scaled again (to fit the
    // game's framebuffer), the pixels are read in whole blocks too.
    m_Pixels.resize(bytes + RowAlignment);
    av_image_copy_plane(m_Pixels.data(), rowBytes, m_Rgba->data[0], m_Rgba->linesize[0], rowBytes, picture.height);
    into.width = picture.width;
    into.height = picture.height;
    into.rgba = std::span<std::uint8_t const>(m_Pixels.data(), bytes);
    return true;
}

bool MoviePictureConverter::ConvertInto(AVFrame const& picture, int width, int height, std::uint8_t* into)
{
    if (!Scale(picture, width, height)) {
        return false;
    }
    int const rowBytes = width * BytesPerPixel;
    av_image_copy_plane(into, rowBytes, m_Rgba->data[0], m_Rgba->linesize[0], rowBytes, height);
    return true;
}

bool MoviePictureConverter::Scale(AVFrame const& picture, int width, int height)
{
    m_Scaler.reset(sws_getCachedContext(m_Scaler.release(), picture.width, picture.height,
                                        static_cast<AVPixelFormat>(picture.format), width, height, AV_PIX_FMT_RGBA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
    return m_Scaler && FitFrame(width, height) &&
           sws_scale(m_Scaler.get(), picture.data, picture.linesize, 0, picture.height, m_Rgba->data,
                     m_Rgba->linesize) == height;
}

bool MoviePictureConverter::FitFrame(int width, int height)
{
    if (m_Rgba->data[0] != nullptr && m_Rgba->width == width && m_Rgba->height == height) {
        return true;
    }
    av_frame_unref(m_Rgba.get());
    m_Rgba->format = AV_PIX_FMT_RGBA;
    m_Rgba->width = width;
    m_Rgba->height = height;
    return av_frame_get_buffer(m_Rgba.get(), RowAlignment) >= 0;
}

} // namespace App
