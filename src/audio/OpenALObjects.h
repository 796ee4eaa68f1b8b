#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "util/ChildProcess.h"

// Small owning wrappers over OpenAL handles. None of them can be copied; they
// are shared through std::shared_ptr where more than one owner needs them.
namespace ZAudio {

// Waits for a child process to end, at most timeout, and reaps it; a child
// still running then is killed and counts as failed. True when it exited
// with status 0.
bool ChildExitsSuccessfully(ZUtil::ChildProcess& child, std::chrono::milliseconds timeout);

// The program that tries the default device for the game (rux-sound-probe),
// handed over as the program starts, before any device opens. With none,
// or one that cannot be started, sound is off and one line says why.
void SetDeviceProbeProgram(std::string path);

// Whether the default device opens, tried in a child process, the probe
// program: OpenAL Soft picks its output backend once per process, at its
// first device call, and a backend that loads but finds no card cannot be
// swapped out afterwards; and OpenAL is never run in a fork of the game,
// whose other threads may hold a lock it needs. A child that has not
// answered within 5 s (a sound server or a configuration file that never
// answers) is killed and counts as failed. The child ends with this process
// however it ends (kill -9 too): the kernel kills it when the thread that
// started it ends, and that thread waits here until the child is gone.
bool DefaultDeviceOpensInChild();

// An open playback device. Opens the default device; when the machine has no
// sound device at all, the first device of the process falls back to OpenAL
// Soft's null output, so the game runs silently instead of failing.
class OpenALDevice {
public:
    OpenALDevice();
    ~OpenALDevice();
    OpenALDevice(OpenALDevice const&) = delete;
    OpenALDevice& operator=(OpenALDevice const&) = delete;

    ALCdevice* Get() const { return m_Device; }
    // False once its output has gone (its sound server ended, its card was
    // unplugged): it then plays nothing, for good. Not every backend says
    // so: see Clock.
    bool IsConnected() const;
    // How much it has played, in nanoseconds (ALC_SOFT_device_clock); none
    // where the device does not tell. It moves while the output takes sound,
    // silence too, and stops where the output stops taking it, whether the
    // device says it is lost or not. None on OpenAL Soft's null output,
    // which nothing can take away, and whose mixer a busy machine may hold
    // back for a second.
    std::optional<std::int64_t> Clock() const;

private:
    ALCdevice* m_Device;
    bool m_NullOutput = false;
};

// A context on a device, made the process's current context or, deferred,
// bound per thread through ScopedThreadContext (as the music stream does).
class OpenALContext {
public:
    enum class Activation { MakeCurrent, Deferred };

    explicit OpenALContext(std::shared_ptr<OpenALDevice> device,
                           Activation activation = Activation::MakeCurrent);
    ~OpenALContext();
    OpenALContext(OpenALContext const&) = delete;
    OpenALContext& operator=(OpenALContext const&) = delete;

    void MakeCurrent();
    ALCcontext* Get() const { return m_Context; }
    OpenALDevice const& Device() const { return *m_Device; }

private:
    std::shared_ptr<OpenALDevice> m_Device;
    ALCcontext* m_Context;
};

// The process's one output context, shared by sounds, music and movies:
// OpenAL Soft takes about 8 MB for each context. Made on first use and
// deferred (the sound manager makes it current); it goes with its last
// holder. Throws ZUtil::OpenALException when no device or context can be made.
std::shared_ptr<OpenALContext> SharedOutputContext();
// False once the device of the shared output, while there is one, has lost
// its output; it makes none.
bool SharedOutputConnected();
// The clock of the shared output's device (OpenALDevice::Clock); none while
// there is no shared output. It makes none.
std::optional<std::int64_t> SharedOutputClock();

// Makes a source sound the same wherever the listener stands: music and
// movie sound share their context with sound effects placed in the level.
void IgnoreListener(ALuint source);

// Binds a context to the calling thread only (ALC_EXT_thread_local_context)
// and restores the thread's previous binding when it goes. The process-wide
// current context, which the sound manager relies on, stays untouched.
class ScopedThreadContext {
public:
    explicit ScopedThreadContext(OpenALContext const& context);
    ~ScopedThreadContext();
    ScopedThreadContext(ScopedThreadContext const&) = delete;
    ScopedThreadContext& operator=(ScopedThreadContext const&) = delete;

private:
    ALCcontext* m_Previous;
};

class OpenALSource {
public:
    OpenALSource();
    ~OpenALSource();
    OpenALSource(OpenALSource const&) = delete;
    OpenALSource& operator=(OpenALSource const&) = delete;

    ALuint Get() const { return m_Name; }

private:
    ALuint m_Name = 0;
};

class OpenALBuffer {
public:
    OpenALBuffer();
    ~OpenALBuffer();
    OpenALBuffer(OpenALBuffer const&) = delete;
    OpenALBuffer& operator=(OpenALBuffer const&) = delete;

    ALuint Get() const { return m_Name; }

private:
    ALuint m_Name = 0;
};

} // namespace ZAudio
