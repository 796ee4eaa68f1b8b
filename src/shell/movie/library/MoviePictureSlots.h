#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/library/MoviePictureConverter.h"

#include <cstddef>
#include <cstdint>

namespace App {

// The size a picture crosses to the game at: its own, or scaled down to fit
// within maxWidth x maxHeight keeping its shape (never up), at least a pixel
// on each side.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize FittedPictureSize(int width, int height, int maxWidth, int maxHeight);

// The decoder's side of the shared picture memory: the game made it and
// shows one slot's picture at a time; each new picture goes into the other
// slot, fitted to the largest size the game asked for. Lives in rux-movie.
class MoviePictureSlots {
public:
    // Maps the memory on fd (MovieMessages' slots for pictures of at most
    // maxWidth x maxHeight); throws std::runtime_error when it is smaller.
    MoviePictureSlots(int fd, int maxWidth, int maxHeight);
    ~MoviePictureSlots();
    MoviePictureSlots(MoviePictureSlots const&) = delete;
    MoviePictureSlots& operator=(MoviePictureSlots const&) = delete;

    struct Placed {
        int slot = -1;
        PictureSize size;
    };
    // Writes the picture into the slot not showing; slot -1 when it cannot
    // be scaled.
    Placed Put(MoviePicture const& picture);

private:
    std::uint8_t* m_Memory = nullptr;
    std::size_t m_Bytes = 0;
    std::size_t m_SlotBytes = 0;
    int m_MaxWidth;
    int m_MaxHeight;
    int m_Showing = -1;
    // Frames only point at the pictures they wrap: they own no pixels.
    MovieCodec::FramePtr m_Rgba;
    MoviePictureConverter m_Scaler;
};

} // namespace App
