#include "audio/OpenALObjects.h"

#include "util/ChildLaunch.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Log.h"
#include "util/Thread.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <unistd.h>

namespace ZAudio {

namespace {

// A sound server that never answers must not keep the game from starting.
constexpr std::chrono::milliseconds DeviceProbeTimeout{5000};

// Made on first use: it may be set while the program's static objects are
// made.
struct ProbeSetting {
    std::mutex mutex;
    std::string program;
};

ProbeSetting& Probe()
{
    static ProbeSetting setting;
    return setting;
}

std::string DeviceProbeProgram()
{
    std::lock_guard<std::mutex> const lock(Probe().mutex);
    return Probe().program;
}

// Why the default device is not used: empty when it opens in the probe.
std::string WhyNoDefaultDevice()
{
    std::string const program = DeviceProbeProgram();
    if (program.empty()) {
        return "No audio device found: the sound probe cannot be found: sound is off.";
    }
    ZUtil::ChildProcess probe;
    // What OpenAL Soft says of the devices it tries is the probe's own.
    ZUtil::ChildSetup const quiet{{{STDOUT_FILENO, ZUtil::NullDevice}, {STDERR_FILENO, ZUtil::NullDevice}}, false};
    // It is told the game's number, to end with the game.
    ZUtil::ProgramCommand const command{{program, std::to_string(getpid())}, false, std::nullopt};
    if (int const failed = ZUtil::StartProgram(command, quiet, probe); failed != 0) {
        return "No audio device found: the sound probe " + ZUtil::ShortenedPath(program) + " cannot be started (" +
               std::strerror(failed) + "): sound is off.";
    }
    return ChildExitsSuccessfully(probe, DeviceProbeTimeout) ? std::string() : "No audio device found: sound is off.";
}

void ChooseOutputBackend()
{
    static std::once_flag chosen;
    std::call_once(chosen, [] {
        // A developer's explicit choice of backend is respected as it is.
        if (std::getenv("ALSOFT_DRIVERS") != nullptr) {
            return;
        }
        if (std::string const why = WhyNoDefaultDevice(); !why.empty()) {
            setenv("ALSOFT_DRIVERS", "null", 1);
            ZUtil::Log(why);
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

// The process's one output context while it has holders (SharedOutputContext).
std::mutex s_SharedOutputMutex;
std::weak_ptr<OpenALContext> s_SharedOutput;

} // namespace

void SetDeviceProbeProgram(std::string path)
{
    std::lock_guard<std::mutex> const lock(Probe().mutex);
    Probe().program = std::move(path);
}

bool DefaultDeviceOpensInChild() { return WhyNoDefaultDevice().empty(); }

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
    char const* const drivers = std::getenv("ALSOFT_DRIVERS");
    m_NullOutput = drivers != nullptr && std::string_view(drivers) == "null";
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

std::optional<std::int64_t> OpenALDevice::Clock() const
{
    if (m_NullOutput || alcIsExtensionPresent(m_Device, "ALC_SOFT_device_clock") != ALC_TRUE) {
        return std::nullopt;
    }
    ALCint64SOFT clock = 0;
    alcGetInteger64vSOFT(m_Device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    return clock;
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

std::optional<std::int64_t> SharedOutputClock()
{
    std::lock_guard lock(s_SharedOutputMutex);
    std::shared_ptr<OpenALContext> const context = s_SharedOutput.lock();
    return context ? context->Device().Clock() : std::nullopt;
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
