#pragma once

#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/library/MoviePictureSize.h"

#include <cstddef>
#include <cstdint>

namespace App {

// The decoder's side of the shared picture memory: the game made it and
// shows one slot's picture at a time; each new picture goes into the other
// slot. The decoder makes its pictures at most the largest size the game
// asked for, so they are copied as they are. Lives in rux-movie.
class MoviePictureSlots {
public:
    // Maps the whole memory on fd, at the size the game made it (before the
    // decoder confines itself, which maps nothing shared after); throws
    // std::runtime_error when it cannot.
    explicit MoviePictureSlots(int fd);
    ~MoviePictureSlots();
    MoviePictureSlots(MoviePictureSlots const&) = delete;
    MoviePictureSlots& operator=(MoviePictureSlots const&) = delete;

    // Lays the slots out for pictures of at most maxWidth x maxHeight
    // (MovieMessages' slots); throws std::runtime_error when the memory is
    // smaller.
    void LayOut(int maxWidth, int maxHeight);

    struct Placed {
        int slot = -1;
        PictureSize size;
    };
    // Writes the picture into the slot not showing; slot -1 when it is
    // larger than a slot holds.
    Placed Put(MoviePicture const& picture);

private:
    std::uint8_t* m_Memory = nullptr;
    std::size_t m_Bytes = 0;
    std::size_t m_SlotBytes = 0;
    int m_MaxWidth = 0;
    int m_MaxHeight = 0;
    int m_Showing = -1;
};

} // namespace App
