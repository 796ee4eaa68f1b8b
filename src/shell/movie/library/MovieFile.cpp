/*
 * Serves a movie's bytes from an open descriptor in two ways: to libavformat, which calls Read and
 * Seek through an AVIOContext, and to direct callers through ReadAt and GetSize. Both share the
 * descriptor, whose position belongs to libavformat's sequential reads. ReadAt therefore leaves
 * that position alone, and a length query puts it back.
 */
#include "shell/movie/library/MovieFile.h"

#include "shell/movie/library/MovieDecoding.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace App {

namespace {

constexpr int ReaderBufferSize = 32 * 1024;

// The file's length, found by seeking, not by looking the file up: the
// confined decoder may move about its descriptor and nothing more.
off_t Length(int fd)
{
    // The position is saved first and restored below; otherwise the next Read would start at the
    // end of the file.
    off_t const at = ::lseek(fd, 0, SEEK_CUR);
    off_t const end = at < 0 ? at : ::lseek(fd, 0, SEEK_END);
    if (end < 0 || ::lseek(fd, at, SEEK_SET) < 0) {
        return -1;
    }
    return end;
}

} // namespace

MovieFile::MovieFile(std::string const& name, int fd) : m_Fd(fd)
{
    auto* const buffer = static_cast<unsigned char*>(av_malloc(ReaderBufferSize));
    // The context keeps this object's address for its callbacks, so the object must not move while
    // the context is in use.
    m_Reader = buffer != nullptr ? avio_alloc_context(buffer, ReaderBufferSize, 0, this, &Read, nullptr, &Seek)
                                 : nullptr;
    if (m_Reader == nullptr) {
        // A throwing constructor runs no destructor, so buffer and descriptor are released here;
        // av_free accepts null.
        av_free(buffer);
        ::close(m_Fd);
        throw MovieError(name + " cannot be read: out of memory");
    }
}

MovieFile::~MovieFile()
{
    // Freed through the context, as libavformat may have replaced the original buffer, and
    // avio_context_free does not free it.
    av_freep(&m_Reader->buffer);
    avio_context_free(&m_Reader);
    ::close(m_Fd);
}

std::string MovieFile::ReadAt(std::uint64_t offset, std::size_t count) const
{
    std::string bytes(count, '\0');
    ssize_t got = -1;
    if (offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        do {
            got = ::pread(m_Fd, bytes.data(), count, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
    }
    // A read across the end comes back shorter: 16 bytes asked for 10 before the end give 10. A
    // failure or an offset beyond off_t gives an empty string.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::uint64_t MovieFile::GetSize() const
{
    off_t const length = Length(m_Fd);
    // An empty file and a failed seek both give 0.
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

int MovieFile::Read(void* file, std::uint8_t* into, int size)
{
    int const fd = static_cast<MovieFile*>(file)->m_Fd;
    ssize_t got = -1;
    do {
        got = ::read(fd, into, static_cast<std::size_t>(size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return AVERROR(errno);
    }
    // read reports the end as 0, which libavformat expects as AVERROR_EOF.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t MovieFile::Seek(void* file, std::int64_t offset, int whence)
{
    int const fd = static_cast<MovieFile*>(file)->m_Fd;
    // AVSEEK_SIZE asks for the length instead of a move.
    if ((whence & AVSEEK_SIZE) != 0) {
        off_t const length = Length(fd);
        return length >= 0 ? static_cast<std::int64_t>(length) : AVERROR(errno);
    }
    // AVSEEK_FORCE is libavformat's own flag, masked out because lseek knows only the plain whence
    // values.
    off_t const at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

} // namespace App
