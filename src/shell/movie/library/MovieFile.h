#pragma once

#include "shell/movie/library/MovieCodec.h"

#include <cstdint>
#include <string>

namespace App {

// A movie file opened by the game itself and handed to FFmpeg as a stream of
// bytes. FFmpeg then never opens anything by name, so no movie can make it
// read another file or reach another protocol. Lives in the movie decoder.
class MovieFile {
public:
    // Takes the open descriptor of the movie called `name` in messages;
    // throws MovieError (the descriptor closed) when it cannot be read.
    MovieFile(std::string const& name, int fd);
    ~MovieFile();
    MovieFile(MovieFile const&) = delete;
    MovieFile& operator=(MovieFile const&) = delete;

    // The file's first bytes, fewer when it is shorter.
    std::string ReadHead(std::size_t count) const { return ReadAt(0, count); }
    // `count` bytes from `offset` on, fewer where the file ends.
    std::string ReadAt(std::uint64_t offset, std::size_t count) const;
    // The file's length in bytes.
    std::uint64_t GetSize() const;
    // The reader FFmpeg uses, owned by this file.
    AVIOContext* GetReader() const { return m_Reader; }

private:
    static int Read(void* file, std::uint8_t* into, int size);
    static std::int64_t Seek(void* file, std::int64_t offset, int whence);

    int m_Fd = -1;
    AVIOContext* m_Reader = nullptr;
};

} // namespace App
