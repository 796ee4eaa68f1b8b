/*
 * Creates pthreads with a chosen stack size and turns a refusal into an exception that carries the
 * reason. Joinable and detached threads share one creation step, which passes a heap-held callable
 * to the new thread; that thread deletes it after the run. A flag, not the pthread handle, records
 * whether a join is still owed, and moving a thread hands that flag over.
 */
#include "util/Thread.h"

#include "util/ResourceLimit.h"

#include <memory>
#include <utility>

namespace ZUtil {

namespace {

// An exception that leaves the callable ends the process here, instead of unwinding into the C
// entry point.
void RunOwned(void* owned) noexcept
{
    std::unique_ptr<std::function<void()>> const run(static_cast<std::function<void()>*>(owned));
    (*run)();
}

extern "C" void* ThreadStart(void* owned)
{
    RunOwned(owned);
    return nullptr;
}

pthread_t Create(std::function<void()> run, std::size_t stackBytes, bool detached)
{
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    if (stackBytes != 0) {
        ::pthread_attr_setstacksize(&attributes, stackBytes);
    }
    if (detached) {
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(run));
    pthread_t thread{};
    // The callable stays owned here until creation succeeds, so the throw below frees it.
    int const error = ::pthread_create(&thread, &attributes, ThreadStart, owned.get());
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        throw ThreadRefusedException(WhyRefused(error, stackBytes));
    }
    owned.release(); // the thread's now
    return thread;
}

} // namespace

std::string WhyNoThreadNow()
{
    try {
        Thread([] {}, SmallStackBytes).Join();
    } catch (ThreadRefusedException const& error) {
        return MessageOf(error);
    }
    return {};
}

Thread::Thread(std::function<void()> run, std::size_t stackBytes)
    : m_Thread(Create(std::move(run), stackBytes, false))
    , m_Joinable(true)
{
}

Thread::~Thread()
{
    if (m_Joinable) {
        Join();
    }
}

Thread::Thread(Thread&& other) noexcept
    : m_Thread(other.m_Thread)
    , m_Joinable(std::exchange(other.m_Joinable, false))
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        // Overwriting a handle that still owes a join would lose that thread, so the assignment
        // blocks until it ends.
        if (m_Joinable) {
            Join();
        }
        m_Thread = other.m_Thread;
        m_Joinable = std::exchange(other.m_Joinable, false);
    }
    return *this;
}

void Thread::Join()
{
    if (m_Joinable) {
        ::pthread_join(m_Thread, nullptr);
        m_Joinable = false;
    }
}

void Thread::Detached(std::function<void()> run, std::size_t stackBytes)
{
    Create(std::move(run), stackBytes, true);
}

} // namespace ZUtil
