/*
 * Maps the shared picture memory, divides it into slots and copies pictures into them by turns.
 * LayOut must come before Put: until then the largest sides are 0 and no picture is placed.
 */
#include "shell/movie/library/MoviePictureSlots.h"

#include "shell/movie/library/MovieMessages.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace App {

MoviePictureSlots::MoviePictureSlots(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
        throw std::runtime_error("its picture memory cannot be mapped: it has no size");
    }
    auto const bytes = static_cast<std::size_t>(status.st_size);
    void* const memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        throw std::runtime_error(std::string("its picture memory cannot be mapped: ") + std::strerror(errno));
    }
    m_Memory = static_cast<std::uint8_t*>(memory);
    m_Bytes = bytes;
}

// Runs only when the constructor did not throw, so there is a mapping to undo.
MoviePictureSlots::~MoviePictureSlots() { ::munmap(m_Memory, m_Bytes); }

void MoviePictureSlots::LayOut(int maxWidth, int maxHeight)
{
    std::size_t const slotBytes = MovieMessages::SlotBytes(maxWidth, maxHeight);
    // Two slots of 640 x 480 need 2 * 1228800 bytes. The layout is stored only after this check,
    // so a throw leaves the former one.
    if (slotBytes * MovieMessages::PictureSlots > m_Bytes) {
        throw std::runtime_error("the picture memory is smaller than its slots");
    }
    m_SlotBytes = slotBytes;
    m_MaxWidth = maxWidth;
    m_MaxHeight = maxHeight;
}

MoviePictureSlots::Placed MoviePictureSlots::Put(MoviePicture const& picture)
{
    // Both sides within the limits and exactly packed pixels together keep the copy inside one
    // slot.
    if (picture.width <= 0 || picture.height <= 0 || picture.width > m_MaxWidth || picture.height > m_MaxHeight ||
        picture.rgba.size() != MovieMessages::SlotBytes(picture.width, picture.height)) {
        return {};
    }
    // m_Showing starts at -1, so the slots used are 0, 1, 0 and so on.
    int const slot = m_Showing == 0 ? 1 : 0;
    std::memcpy(m_Memory + static_cast<std::size_t>(slot) * m_SlotBytes, picture.rgba.data(), picture.rgba.size());
    m_Showing = slot;
    return {slot, {picture.width, picture.height}};
}

} // namespace App
