#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <thread>

namespace TestSupport {

// A fifo at path that cannot hang a test: whenever the code under test opens
// it for reading (which waits for a writer), a writer of the fifo's own opens
// it and closes it again, so that the reader goes on to see an empty file.
// The fifo is taken out when the object goes.
class GuardedFifo {
public:
    explicit GuardedFifo(std::string path) : m_Path(std::move(path))
    {
        if (::mkfifo(m_Path.c_str(), 0644) != 0) {
            throw std::runtime_error("cannot make the fifo " + m_Path);
        }
        m_Writer = std::thread([this] {
            while (!m_Closing.load()) {
                int const fd = ::open(m_Path.c_str(), O_WRONLY | O_CLOEXEC); // waits for a reader
                if (fd < 0 && errno != EINTR) {
                    return; // the fifo is gone
                }
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
    }
    ~GuardedFifo()
    {
        // A reader of our own lets the writer's last open return.
        m_Closing = true;
        int const fd = ::open(m_Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_Writer.join();
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(m_Path.c_str());
    }
    GuardedFifo(GuardedFifo const&) = delete;
    GuardedFifo& operator=(GuardedFifo const&) = delete;

    std::string const& Path() const { return m_Path; }

private:
    std::string m_Path;
    std::atomic<bool> m_Closing{false};
    std::thread m_Writer;
};

} // namespace TestSupport
