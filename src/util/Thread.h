#pragma once

#include "util/Exceptions.h"

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

// The game's own threads. A thread the system refuses is an error that says
// which limit was reached, never the bare "Resource temporarily unavailable"
// of std::system_error; and the game's small threads reserve small stacks,
// so that the address space a run takes fits a limit on it.
namespace ZUtil {

// A stack for a thread that only waits, reaps or streams: a quarter of a
// megabyte would do; the rest is room for a sanitizer build's larger frames.
constexpr std::size_t SmallStackBytes = std::size_t{1} << 20;

// Whether the system makes a thread now: empty when it does (the thread
// made ends at once), else why not (ResourceLimit.h's WhyRefused). For a library that fails
// without saying why, where a thread it could not make may be the cause.
std::string WhyNoThreadNow();

// A thread the system refused; the message says why (WhyRefused).
class ThreadRefusedException : public Error {
public:
    explicit ThreadRefusedException(std::string const& why) : Error(why) {}
};

// A joinable thread, as std::thread, with a stack of the size asked for (0:
// the system's default, for threads that run the game or a library's deep
// calls). Throws ThreadRefusedException when the system refuses it. A
// thread still joinable is joined when this is destroyed or assigned to.
class Thread {
public:
    Thread() = default;
    Thread(std::function<void()> run, std::size_t stackBytes);
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    bool Joinable() const { return m_Joinable; }
    void Join();

    // Runs `run` on a thread of its own that no one joins. Throws
    // ThreadRefusedException when the system refuses it.
    static void Detached(std::function<void()> run, std::size_t stackBytes);

private:
    pthread_t m_Thread{};
    bool m_Joinable = false;
};

} // namespace ZUtil
