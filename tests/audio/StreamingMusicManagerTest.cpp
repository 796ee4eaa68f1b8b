/*
 * Plays short generated sound files through the streaming music manager and checks when it sounds,
 * what it prints and what it leaves behind. The test thread stands in for the main thread: a new
 * manager posts a request to the queue, and the session's permission reaches it when a test runs
 * that queue. After that the session stops and resumes the track directly. Positions advance on a
 * stream thread, so tests poll for them instead of expecting them at once.
 */
#include "audio/StreamingMusicManager.h"

#include "assetwriter/SoundWriter.h"
#include "audio/OpenALSoundManager.h"
#include "audio/StreamingMusicTrack.h"
#include "audio/AudioSession.h"
#include "services/MainThreadQueue.h"
#include "support/StatedFrames.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

using AssetWriter::SoundFormat;
using AssetWriter::WriteSoundFile;
using namespace std::chrono_literals;

namespace {

// Waits for something the stream thread does; generous, as the machine may be
// busy, and never a statement about speed.
bool Eventually(std::function<bool()> const& condition)
{
    // The condition is tested before the clock, so one that already holds passes even if this
    // thread was held up past the deadline.
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class StreamingMusicManagerTest : public testing::Test {
protected:
    // Writes an Ogg Vorbis file of the given length into the test's directory and returns its
    // path. The length becomes whole frames: 5.0 seconds at 22050 Hz are 110250 frames, and 0.0
    // seconds give a file without any sound.
    std::string Track(std::string const& name, double seconds, int channels = 2)
    {
        int const rate = 22050;
        WriteSoundFile(m_Dir.File(name), SoundFormat::OggVorbis, channels, rate,
                       static_cast<std::int64_t>(seconds * rate));
        return m_Dir.File(name);
    }

    void StartSession(bool musicSwitchedOff = false)
    {
        m_Session = std::make_unique<App::AudioSession>(m_MainThread, musicSwitchedOff);
    }

    std::shared_ptr<ZAudio::StreamingMusicTrack> Current() const { return m_Music->GetCurrentTrack(); }

    // Runs the requests posted so far and none of the session's delayed
    // calls: its look at the output, due a second after it starts, comes
    // into a round that a busy machine makes late.
    std::size_t RunRequests() { return m_MainThread.RunPending(App::MainThreadQueue::Clock::time_point::min()); }

    // The order matters, as members are destroyed in reverse: the manager goes first, then the
    // session, then the queue that the session refers to, and last the directory with the files
    // being played.
    TestSupport::TempDir m_Dir;
    App::MainThreadQueue m_MainThread;
    std::unique_ptr<App::AudioSession> m_Session;
    std::unique_ptr<ZAudio::StreamingMusicManager> m_Music;
};

} // namespace

TEST_F(StreamingMusicManagerTest, TrackWaitsSilentlyForThePermissionThenPlaysAndAdvances)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    // A loop count of -1 repeats the track and 0 plays it once. Play returns true although nothing
    // sounds yet: waiting for the permission is not a failure.
    EXPECT_TRUE(m_Music->Play(Track("level.ogg", 5.0), -1));
    ASSERT_NE(Current(), nullptr);
    EXPECT_FALSE(Current()->IsSounding());

    // The permission arrives when the main thread runs the manager's request.
    EXPECT_EQ(RunRequests(), 1u);
    EXPECT_TRUE(Current()->IsSounding());
    EXPECT_TRUE(Eventually([&] { return Current()->GetPosition() > 0.05; }));
}

TEST_F(StreamingMusicManagerTest, PermissionChangesStopAndResumeWhereTheTrackWas)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    ASSERT_TRUE(m_Music->Play(Track("level.ogg", 5.0), -1));
    ASSERT_TRUE(Eventually([&] { return Current()->GetPosition() > 0.05; }));

    m_Session->DeactivateMusic();
    EXPECT_FALSE(Current()->IsSounding());
    double const stoppedAt = Current()->GetPosition();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Current()->GetPosition(), stoppedAt);

    // False marks the end of an interruption, which gives the permission back. The track may
    // advance before its position is read, hence "at least" below.
    m_Session->AudioInterrupted(false);
    EXPECT_TRUE(Current()->IsSounding());
    EXPECT_GE(Current()->GetPosition(), stoppedAt);
    EXPECT_TRUE(Eventually([&] { return Current()->GetPosition() > stoppedAt + 0.05; }));
}

TEST_F(StreamingMusicManagerTest, SwitchedOffMusicOrNoSessionStaysSilent)
{
    for (bool const withSession : {true, false}) {
        SCOPED_TRACE(withSession);
        m_Session.reset();
        if (withSession) {
            StartSession(true);
        }
        m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
        m_MainThread.RunPending();
        EXPECT_TRUE(m_Music->Play(Track("level.ogg", 1.0), -1));
        EXPECT_FALSE(Current()->IsSounding());
    }
}

// Every screen that wants a track asks for it again: a track that does not
// open is named once, with why, and never again.
TEST_F(StreamingMusicManagerTest, TrackThatDoesNotOpenIsNamedOnceWithWhyAndLeavesNoTrack)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    std::ofstream(m_Dir.File("text.ogg")) << "not a sound";
    std::ofstream(m_Dir.File("empty.ogg")) << "";
    WriteSoundFile(m_Dir.File("three.wav"), SoundFormat::Wav, 3, 8000, 800);
    struct Case {
        std::string path;
        std::string why;
    };
    Case const cases[] = {
        {m_Dir.File("missing.ogg"), "the file is missing\n"},
        {m_Dir.File("text.ogg"), "it is not sound this game can read\n"},
        {m_Dir.File("empty.ogg"), "the file is empty\n"},
        {m_Dir.File("three.wav"), "it has 3 channels, and music plays with one or two"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        for (int time = 0; time < 3; ++time) {
            // A good track is started before each attempt so that the failing Play has something
            // to stop. The shared pointer keeps that track readable after the manager lets go of
            // it.
            ASSERT_TRUE(m_Music->Play(Track("level.ogg", 1.0), -1));
            auto const previous = Current();
            testing::internal::CaptureStdout();
            EXPECT_FALSE(m_Music->Play(c.path, -1));
            std::string const printed = testing::internal::GetCapturedStdout();
            if (time == 0) {
                EXPECT_EQ(printed.rfind("Failed to play music track " + c.path + ": " + c.why, 0), 0u) << printed;
                EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
            } else {
                EXPECT_EQ(printed, "") << "named again";
            }
            EXPECT_EQ(Current(), nullptr);
            EXPECT_FALSE(previous->IsSounding());
        }
    }
}

TEST_F(StreamingMusicManagerTest, TrackThePlayerRefusesReturnsFalseAndIsTriedAgainOnPermission)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    // Zero frames make a file that opens as sound but has nothing to play, so the failure comes
    // from the player and not from opening.
    std::string const empty = Track("empty.ogg", 0.0);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Music->Play(empty, -1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to play music.\n");
    // Unlike a file that does not open, this track stays current, which is why a later permission
    // can try it again.
    ASSERT_NE(Current(), nullptr);

    testing::internal::CaptureStdout();
    m_Session->DeactivateMusic();
    m_Session->ActivateMusic();
    // One new attempt prints one new message; it is not held back like the one for files that do
    // not open.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to play music.\n");
}

TEST_F(StreamingMusicManagerTest, VolumeBelongsToTheCurrentTrackOnly)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();

    m_Music->Stop();
    m_Music->SetVolume(0.5f);
    EXPECT_EQ(Current(), nullptr);

    ASSERT_TRUE(m_Music->Play(Track("first.ogg", 1.0), -1));
    m_Music->SetVolume(0.0f);
    EXPECT_EQ(Current()->GetVolume(), 0.0f);
    ASSERT_TRUE(m_Music->Play(Track("second.ogg", 1.0), -1));
    // A new track starts at full volume: the 0.0 set on the first one is not carried over.
    EXPECT_EQ(Current()->GetVolume(), 1.0f);

    m_Music->Stop();
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(StreamingMusicManagerTest, AVolumeOutOfRangeDoesNotStopTheTrackFromPlaying)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    ASSERT_TRUE(m_Music->Play(Track("level.ogg", 5.0), -1));
    // OpenAL rejects a negative gain with an error. The value is set before the permission
    // arrives, so an error taken for a failed start would show below as printed output.
    m_Music->SetVolume(-1.0f);

    testing::internal::CaptureStdout();
    m_MainThread.RunPending();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(Current()->IsSounding());
    // Kept streaming past the first queued chunks.
    EXPECT_TRUE(Eventually([&] { return Current()->GetPosition() > 0.6; }));
}

TEST_F(StreamingMusicManagerTest, TrackPlaysOnceOrLoopsAsAsked)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();

    ASSERT_TRUE(m_Music->Play(Track("once.ogg", 0.3, 1), 0));
    EXPECT_TRUE(Eventually([&] { return !Current()->IsSounding(); }));
    EXPECT_EQ(Current()->GetPosition(), 0.0);

    ASSERT_TRUE(m_Music->Play(Track("loop.ogg", 0.3, 1), -1));
    // A loop shows as a position lower than the one polled before, such as 0.28 followed by 0.02.
    // The last reading is kept outside the lambda so that it lasts from poll to poll.
    double last = 0.0;
    EXPECT_TRUE(Eventually([&] {
        double const now = Current()->GetPosition();
        bool const wrapped = now < last;
        last = now;
        return wrapped;
    }));
    EXPECT_TRUE(Current()->IsSounding());
}

TEST_F(StreamingMusicManagerTest, AnAbsurdSampleRateInTheHeaderDoesNotSizeTheStreamBuffers)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    // A short stereo WAV whose header claims the largest sample rate.
    WriteSoundFile(m_Dir.File("short.wav"), SoundFormat::Wav, 2, 8000, 800);
    std::vector<char> bytes;
    {
        std::ifstream in(m_Dir.File("short.wav"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::int32_t const rate = INT_MAX;
    // In a plain WAV header the sample rate is the four bytes from offset 24. At 2147483647 frames
    // a second, a tenth of a second of 16-bit stereo would take about 859 MB, far above the limit
    // below.
    std::memcpy(bytes.data() + 24, &rate, sizeof rate);
    std::ofstream(m_Dir.File("forged.wav"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // Large blocks are mapped by glibc apart from its heap and counted in hblkhd, so both figures
    // are needed to see a big buffer wherever it lands.
    auto const heapInUse = [] {
        struct mallinfo2 const info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    std::size_t const before = heapInUse();
    EXPECT_TRUE(m_Music->Play(m_Dir.File("forged.wav"), 0));
    EXPECT_LT(heapInUse(), before + 16 * 1024 * 1024);
}

TEST_F(StreamingMusicManagerTest, MusicLeavesTheSoundManagersContextCurrent)
{
    ZAudio::OpenALSoundManager sounds;
    // OpenAL's current context holds for the whole process, and the sound manager's calls act on
    // whichever is current. Music that switched it would misdirect them.
    ALCcontext* const soundContext = alcGetCurrentContext();
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();

    ASSERT_TRUE(m_Music->Play(Track("level.ogg", 2.0), -1));
    ASSERT_TRUE(Eventually([&] { return Current()->GetPosition() > 0.05; }));
    m_Music->SetVolume(0.5f);
    m_Session->DeactivateMusic();
    m_Session->ActivateMusic();
    sounds.SetListenerPosition(b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(alcGetCurrentContext(), soundContext);
    m_Music->Stop();
    EXPECT_EQ(alcGetCurrentContext(), soundContext);
}

// Music plays through the sound manager's context (one context less, about
// 8 MB), on a source that the listener's place in the level does not fade.
TEST_F(StreamingMusicManagerTest, MusicSharesTheSoundContextOnASourceTheListenerDoesNotMove)
{
    ZAudio::OpenALSoundManager sounds;
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    ASSERT_TRUE(m_Music->Play(Track("level.ogg", 2.0), -1));
    sounds.SetListenerPosition(b2Vec2(5000.0f, -3000.0f));

    std::vector<ALuint> music;
    // OpenAL cannot list a context's sources, so small names are probed one by one in the current
    // context. With the sound manager's voices left out, the one source that remains is the
    // music's.
    for (ALuint name = 1; name < 1024; ++name) {
        bool voice = false;
        for (std::size_t i = 0; i < ZAudio::OpenALSoundManager::VoiceCount; ++i) {
            voice = voice || sounds.GetVoice(i) == name;
        }
        if (!voice && alIsSource(name)) {
            music.push_back(name);
        }
    }
    ASSERT_EQ(music.size(), 1u) << "the music's source is not in the sound manager's context";
    // Both start at the opposite of the expected value, so a query that fails cannot pass the
    // checks.
    ALint relative = AL_FALSE;
    ALfloat rolloff = 1.0f;
    alGetSourcei(music[0], AL_SOURCE_RELATIVE, &relative);
    alGetSourcef(music[0], AL_ROLLOFF_FACTOR, &rolloff);
    EXPECT_EQ(relative, AL_TRUE);
    EXPECT_EQ(rolloff, 0.0f);
}

TEST_F(StreamingMusicManagerTest, PermissionChangesReachNothingOnceTheManagerIsGone)
{
    StartSession();
    // Gone before the main thread ran its request, and gone after.
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    // The request stays in the queue after its manager is gone: it still runs and counts as one,
    // and must find nobody to tell.
    m_Music.reset();
    EXPECT_EQ(RunRequests(), 1u);

    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    ASSERT_TRUE(m_Music->Play(Track("level.ogg", 1.0), -1));
    // This manager had received the permission and was playing, so the session knew it; the calls
    // below must not reach the destroyed object.
    m_Music.reset();
    m_Session->DeactivateMusic();
    m_Session->ActivateMusic();
    EXPECT_TRUE(m_Session->CanPlayMusic());
}

TEST_F(StreamingMusicManagerTest, ATrackCutShortIsNamedOnceAcrossPlaysAndWhatIsThereIsPlayed)
{
    StartSession();
    m_Music = std::make_unique<ZAudio::StreamingMusicManager>();
    m_MainThread.RunPending();
    std::string const whole = Track("whole.ogg", 0.3);
    std::vector<char> bytes;
    {
        // Long enough for two pages of sound.
        std::ifstream in(Track("long.ogg", 3.0), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string const cut = m_Dir.File("cut.ogg");
    // Ogg data comes in pages; the last one is left incomplete.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() - 100));

    testing::internal::CaptureStdout();
    // The whole track must print nothing, the first play of the cut one at most its single
    // message, and the second play nothing more.
    for (std::string const& path : {whole, cut, cut}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(m_Music->Play(path, 0));
        EXPECT_TRUE(Eventually([&] { return !Current() || !Current()->IsSounding(); }));
    }
    std::string const output = testing::internal::GetCapturedStdout();
    // A libsndfile that states the complete pages' length for the cut
    // stream finds nothing missing, and plays it as a whole stream.
    std::int64_t const stated = TestSupport::StatedFrames(cut);
    if (stated > 0 && stated < TestSupport::StatedFrames(m_Dir.File("long.ogg"))) {
        EXPECT_EQ(output, "");
        return;
    }
    EXPECT_EQ(output.rfind("Sound cut short: " + cut + " ends after ", 0), 0u) << output;
    EXPECT_NE(output.find(" frames, before its header says; playing what is there\n"), std::string::npos) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}
