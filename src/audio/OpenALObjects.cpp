#include "audio/OpenALObjects.h"

#include "util/ChildLaunch.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/Thread.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace ZAudio {

namespace {

// A sound server that never answers must not keep the game from starting.
constexpr std::chrono::milliseconds DeviceProbeTimeout{5000};

void ChooseOutputBackend()
{
    static std::once_flag chosen;
    std::call_once(chosen, [] {
        // A developer's explicit choice of backend is respected as it is.
        if (std::getenv("ALSOFT_DRIVERS") != nullptr) {
            return;
        }
        if (!DefaultDeviceOpensInChild()) {
            setenv("ALSOFT_DRIVERS", "null", 1);
            ZUtil::Log("No audio device found: sound is off.");
        }
    });
}

// OpenAL says nothing of why it failed; its threads (the mixer's, the
// events') are what a limit on threads refuses.
ZUtil::OpenALException Failure()
{
    std::string const why = ZUtil::WhyNoThreadNow();
    return why.empty() ? ZUtil::OpenALException()
                       : ZUtil::OpenALException("the sound system failed: its threads cannot be made: " + why);
}

// The probe, in the child: opens the default device and says whether it did
// by its exit status.
int ProbeDefaultDevice(pid_t parent)
{
    // A parent that ended before the request took effect is no longer
    // this child's parent.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        return 1;
    }
    return alcOpenDevice(nullptr) != nullptr ? 0 : 1;
}

// The process's one output context while it has holders (SharedOutputContext).
std::mutex s_SharedOutputMutex;
std::weak_ptr<OpenALContext> s_SharedOutput;

} // namespace

bool DefaultDeviceOpensInChild()
{
    pid_t const parent = getpid();
    ZUtil::ChildProcess probe;
    // What OpenAL Soft says of the devices it tries is the probe's own.
    ZUtil::ChildSetup const quiet{{{STDOUT_FILENO, ZUtil::NullDevice}, {STDERR_FILENO, ZUtil::NullDevice}}, false};
    return ZUtil::StartFunction([parent] { return ProbeDefaultDevice(parent); }, quiet, probe) == 0 &&
           ChildExitsSuccessfully(probe, DeviceProbeTimeout);
}

bool ChildExitsSuccessfully(ZUtil::ChildProcess& child, std::chrono::milliseconds timeout)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    while (!child.HasEnded() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child.Signal(SIGKILL); // nothing to an ended one
    return child.WaitForEnd().ExitedWith(0);
}

OpenALDevice::OpenALDevice()
{
    ChooseOutputBackend();
    m_Device = alcOpenDevice(nullptr);
    if (m_Device == nullptr) {
        throw Failure();
    }
}

OpenALDevice::~OpenALDevice()
{
    alcCloseDevice(m_Device);
}

bool OpenALDevice::IsConnected() const
{
    // Said through ALC_EXT_disconnect, which OpenAL Soft has on every
    // backend; a device without it is taken to stay.
    if (alcIsExtensionPresent(m_Device, "ALC_EXT_disconnect") != ALC_TRUE) {
        return true;
    }
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(m_Device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

OpenALContext::OpenALContext(std::shared_ptr<OpenALDevice> device, Activation activation)
    : m_Device(std::move(device))
    , m_Context(alcCreateContext(m_Device->Get(), nullptr))
{
    if (m_Context == nullptr) {
        throw Failure();
    }
    if (activation == Activation::MakeCurrent) {
        alcMakeContextCurrent(m_Context);
    }
}

OpenALContext::~OpenALContext()
{
    // Unbind only where this context is bound: another manager's context may
    // be the current one, and it must stay so.
    if (alcGetThreadContext() == m_Context) {
        alcSetThreadContext(nullptr);
    }
    if (alcGetCurrentContext() == m_Context) {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(m_Context);
}

void OpenALContext::MakeCurrent()
{
    if (m_Context != nullptr) {
        alcMakeContextCurrent(m_Context);
    }
}

std::shared_ptr<OpenALContext> SharedOutputContext()
{
    std::lock_guard lock(s_SharedOutputMutex);
    std::shared_ptr<OpenALContext> context = s_SharedOutput.lock();
    if (!context) {
        context = std::make_shared<OpenALContext>(std::make_shared<OpenALDevice>(),
                                                  OpenALContext::Activation::Deferred);
        s_SharedOutput = context;
    }
    return context;
}

bool SharedOutputConnected()
{
    std::lock_guard lock(s_SharedOutputMutex);
    std::shared_ptr<OpenALContext> const context = s_SharedOutput.lock();
    return !context || context->Device().IsConnected();
}

void IgnoreListener(ALuint source)
{
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

ScopedThreadContext::ScopedThreadContext(OpenALContext const& context)
    : m_Previous(alcGetThreadContext())
{
    alcSetThreadContext(context.Get());
}

ScopedThreadContext::~ScopedThreadContext()
{
    alcSetThreadContext(m_Previous);
}

OpenALSource::OpenALSource()
{
    alGenSources(1, &m_Name);
}

OpenALSource::~OpenALSource()
{
    alDeleteSources(1, &m_Name);
}

OpenALBuffer::OpenALBuffer()
{
    alGenBuffers(1, &m_Name);
}

OpenALBuffer::~OpenALBuffer()
{
    alDeleteBuffers(1, &m_Name);
}

} // namespace ZAudio
