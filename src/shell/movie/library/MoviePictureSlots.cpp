#include "shell/movie/library/MoviePictureSlots.h"

#include "shell/movie/library/MovieMessages.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace App {

PictureSize FittedPictureSize(int width, int height, int maxWidth, int maxHeight)
{
    if (width <= maxWidth && height <= maxHeight) {
        return {width, height};
    }
    double const scale = std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    auto const side = [scale](int length, int most) {
        return std::clamp(static_cast<int>(std::lround(length * scale)), 1, most);
    };
    return {side(width, maxWidth), side(height, maxHeight)};
}

MoviePictureSlots::MoviePictureSlots(int fd, int maxWidth, int maxHeight)
    : m_SlotBytes(MovieMessages::SlotBytes(maxWidth, maxHeight))
    , m_MaxWidth(maxWidth)
    , m_MaxHeight(maxHeight)
    , m_Rgba(MovieCodec::MakeFrame())
{
    struct stat status {};
    std::size_t const needed = m_SlotBytes * MovieMessages::PictureSlots;
    if (::fstat(fd, &status) != 0 || status.st_size < 0 || static_cast<std::size_t>(status.st_size) < needed) {
        throw std::runtime_error("the picture memory is smaller than its slots");
    }
    void* const memory = ::mmap(nullptr, needed, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error(std::string("the picture memory cannot be mapped: ") + std::strerror(errno));
    }
    m_Memory = static_cast<std::uint8_t*>(memory);
    m_Bytes = needed;
}

MoviePictureSlots::~MoviePictureSlots() { ::munmap(m_Memory, m_Bytes); }

MoviePictureSlots::Placed MoviePictureSlots::Put(MoviePicture const& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != MovieMessages::SlotBytes(picture.width, picture.height)) {
        return {};
    }
    int const slot = m_Showing == 0 ? 1 : 0;
    std::uint8_t* const into = m_Memory + static_cast<std::size_t>(slot) * m_SlotBytes;
    PictureSize const size = FittedPictureSize(picture.width, picture.height, m_MaxWidth, m_MaxHeight);
    if (size.width == picture.width && size.height == picture.height) {
        std::memcpy(into, picture.rgba.data(), picture.rgba.size());
    } else {
        // The picture as a frame of FFmpeg's, to scale with the converter.
        m_Rgba->format = AV_PIX_FMT_RGBA;
        m_Rgba->width = picture.width;
        m_Rgba->height = picture.height;
        m_Rgba->data[0] = const_cast<std::uint8_t*>(picture.rgba.data());
        m_Rgba->linesize[0] = picture.width * 4;
        if (!m_Scaler.ConvertInto(*m_Rgba, size.width, size.height, into)) {
            return {};
        }
    }
    m_Showing = slot;
    return {slot, size};
}

} // namespace App
