/*
 * Tests the sound manager by playing samples through it and reading voices, buffers and the
 * listener back with plain OpenAL calls. Those calls act on the current context, so the helpers
 * work only while the manager's context is current. The tests cover the choice of a free voice,
 * the values set on it, volume, replaced and refused samples, and recovery after the audio session
 * has cleared the context.
 */
#include "audio/OpenALSoundManager.h"

#include "assetwriter/SoundWriter.h"
#include "util/Exceptions.h"
#include "audio/AudioSession.h"
#include "services/MainThreadQueue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using AssetWriter::SoundFormat;
using AssetWriter::WriteSoundFile;

namespace {

// The 8000 must match the rate given to WriteSoundFile, or the sample no longer lasts a minute.
constexpr std::int64_t LongFrames = 60 * 8000;

// Gives each test its own directory and manager, with the sample "long" loaded. The manager is
// declared after the directory and so is destroyed before it.
class OpenALSoundManagerTest : public testing::Test {
protected:
    OpenALSoundManagerTest()
    {
        // A minute: voices must still be playing when a test looks at them,
        // however long a busy machine keeps the test from running.
        WriteSoundFile(m_Dir.File("long.wav"), SoundFormat::Wav, 1, 8000, LongFrames);
        m_Sounds.LoadSample("long", m_Dir.File("long.wav"));
    }

    ALint VoiceInt(std::size_t index, ALenum parameter) const
    {
        ALint value = 0;
        alGetSourcei(m_Sounds.GetVoice(index), parameter, &value);
        return value;
    }

    float VoiceFloat(std::size_t index, ALenum parameter) const
    {
        ALfloat value = 0.0f;
        alGetSourcef(m_Sounds.GetVoice(index), parameter, &value);
        return value;
    }

    ALint BufferInt(ALuint buffer, ALenum parameter) const
    {
        ALint value = 0;
        alGetBufferi(buffer, parameter, &value);
        return value;
    }

    // The pitch doubles as a mark: a play with a value of its own shows which voice took it.
    void PlayLong(float pitch = 1.0f) { m_Sounds.Play("long", b2Vec2(0.0f, 0.0f), pitch, 1.0f); }

    TestSupport::TempDir m_Dir;
    ZAudio::OpenALSoundManager m_Sounds;
};

} // namespace

TEST_F(OpenALSoundManagerTest, ThirtyThirdPlayIsDroppedAndAPausedVoiceCountsAsBusy)
{
    for (std::size_t i = 0; i < ZAudio::OpenALSoundManager::VoiceCount; ++i) {
        PlayLong();
    }
    for (std::size_t i = 0; i < ZAudio::OpenALSoundManager::VoiceCount; ++i) {
        // The rest of the test means nothing unless every voice is busy, so this stops it at once.
        ASSERT_EQ(VoiceInt(i, AL_SOURCE_STATE), AL_PLAYING) << "voice " << i;
    }

    alSourcePause(m_Sounds.GetVoice(0));
    PlayLong(0.5f);
    for (std::size_t i = 0; i < ZAudio::OpenALSoundManager::VoiceCount; ++i) {
        // A dropped play leaves the pitch at 1 everywhere; had the paused voice been taken, it
        // would show 0.5.
        EXPECT_EQ(VoiceFloat(i, AL_PITCH), 1.0f) << "voice " << i;
    }

    // A stopped voice is free again; the paused one before it stays untouched.
    alSourceStop(m_Sounds.GetVoice(7));
    PlayLong(0.75f);
    EXPECT_EQ(VoiceFloat(7, AL_PITCH), 0.75f);
    EXPECT_EQ(VoiceInt(7, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(VoiceInt(0, AL_SOURCE_STATE), AL_PAUSED);
}

TEST_F(OpenALSoundManagerTest, PlaySetsPitchGainDistancesAndPositionOnTheVoice)
{
    struct Case {
        float volume;
        float gain;
        float expectedGain;
    };
    // The master volume counts four times over.
    Case const cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.0625f}, {1.0f, 0.3f, 0.3f}, {0.5f, 0.5f, 0.03125f}};
    // Earlier plays are still sounding when the next case starts, so each case lands on the next
    // voice.
    std::size_t voice = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expectedGain);
        m_Sounds.SetVolume(c.volume);
        m_Sounds.Play("long", b2Vec2(100.0f, -50.0f), 1.4f, c.gain);
        // A volume of 0.5 counts as 0.5 to the fourth power, 0.0625; a gain of 0.5 halves that to
        // 0.03125.
        EXPECT_FLOAT_EQ(VoiceFloat(voice, AL_GAIN), c.expectedGain);
        EXPECT_FLOAT_EQ(VoiceFloat(voice, AL_PITCH), 1.4f);
        EXPECT_EQ(VoiceFloat(voice, AL_REFERENCE_DISTANCE), 520.0f);
        EXPECT_EQ(VoiceFloat(voice, AL_MAX_DISTANCE), 1000.0f);
        EXPECT_EQ(VoiceInt(voice, AL_LOOPING), AL_FALSE);
        // z starts at 1 because 0 is expected: an untouched variable would then fail the check.
        ALfloat x = 0, y = 0, z = 1;
        alGetSource3f(m_Sounds.GetVoice(voice), AL_POSITION, &x, &y, &z);
        EXPECT_EQ(x, 100.0f);
        EXPECT_EQ(y, -50.0f);
        EXPECT_EQ(z, 0.0f);
        EXPECT_EQ(VoiceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
        ++voice;
    }
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
}

TEST_F(OpenALSoundManagerTest, NoVolumePlaysNothingAndLeavesSoundingVoicesAlone)
{
    PlayLong();
    m_Sounds.SetVolume(0.0f);
    PlayLong();
    EXPECT_EQ(m_Sounds.GetVolume(), 0.0f);
    EXPECT_EQ(VoiceInt(0, AL_SOURCE_STATE), AL_PLAYING);
    // AL_INITIAL means the voice has never been played, so the second play did not reach it.
    EXPECT_EQ(VoiceInt(1, AL_SOURCE_STATE), AL_INITIAL);

    // A negative volume is stored as given and must silence new plays too. The fourth power of -2
    // is 16, so a check of the resulting gain alone would let this one through.
    m_Sounds.SetVolume(-2.0f);
    PlayLong();
    EXPECT_EQ(m_Sounds.GetVolume(), -2.0f);
    EXPECT_EQ(VoiceInt(1, AL_SOURCE_STATE), AL_INITIAL);
}

TEST_F(OpenALSoundManagerTest, AnUnknownSampleChangesNoVoice)
{
    EXPECT_TRUE(m_Sounds.HasSample("long"));
    EXPECT_FALSE(m_Sounds.HasSample("jump"));
    // The pitch of 2 would show on any voice the play had touched.
    m_Sounds.Play("jump", b2Vec2(0.0f, 0.0f), 2.0f, 1.0f);
    for (std::size_t i = 0; i < ZAudio::OpenALSoundManager::VoiceCount; ++i) {
        EXPECT_EQ(VoiceInt(i, AL_SOURCE_STATE), AL_INITIAL);
        EXPECT_EQ(VoiceFloat(i, AL_PITCH), 1.0f);
    }
}

TEST_F(OpenALSoundManagerTest, ListenerStandsInFrontOfTheLevelAtTheGivenPosition)
{
    m_Sounds.SetListenerPosition(b2Vec2(30.0f, -40.5f));
    ALfloat x = 0, y = 0, z = 0;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 30.0f);
    EXPECT_EQ(y, -40.5f);
    EXPECT_EQ(z, 480.0f);
}

TEST_F(OpenALSoundManagerTest, LoadingUnderAnExistingNameReplacesTheSample)
{
    PlayLong();
    // Read before the reload, since afterwards the voice no longer leads to the old buffer.
    auto const oldBuffer = static_cast<ALuint>(VoiceInt(0, AL_BUFFER));

    WriteSoundFile(m_Dir.File("stereo.wav"), SoundFormat::Wav, 2, 22050, 3000);
    // OpenAL refuses to delete a buffer that is still attached to a source, so the manager has to
    // detach it from the playing voice first.
    m_Sounds.LoadSample("long", m_Dir.File("stereo.wav"));
    // The voice that still played the old sample let go of it, so it is gone.
    EXPECT_EQ(alIsBuffer(oldBuffer), AL_FALSE);

    PlayLong();
    // Voice 0 was freed by the reload, so the new play lands on it again.
    auto const newBuffer = static_cast<ALuint>(VoiceInt(0, AL_BUFFER));
    EXPECT_EQ(BufferInt(newBuffer, AL_CHANNELS), 2);
    EXPECT_EQ(BufferInt(newBuffer, AL_FREQUENCY), 22050);
    // 3000 frames of 2 channels at 2 bytes a sample make 12000 bytes.
    EXPECT_EQ(BufferInt(newBuffer, AL_SIZE), 3000 * 2 * 2);
}

TEST_F(OpenALSoundManagerTest, FailedLoadsThrowAndLeaveTheSamplesAsTheyWere)
{
    PlayLong();
    auto const buffer = static_cast<ALuint>(VoiceInt(0, AL_BUFFER));
    // This file can be written, but its three channels make the manager refuse it.
    WriteSoundFile(m_Dir.File("three.wav"), SoundFormat::Wav, 3, 8000, 100);

    EXPECT_THROW(m_Sounds.LoadSample("long", m_Dir.File("three.wav")), ZUtil::NotSupportedException);
    EXPECT_THROW(m_Sounds.LoadSample("long", m_Dir.File("missing.wav")), ZUtil::InvalidDataException);
    // The same refusal under an unused name must not leave an entry behind, as checked below.
    EXPECT_THROW(m_Sounds.LoadSample("new", m_Dir.File("three.wav")), ZUtil::NotSupportedException);

    EXPECT_FALSE(m_Sounds.HasSample("new"));
    // The voice still holds the buffer it started with, so the failed loads did not detach it.
    EXPECT_EQ(static_cast<ALuint>(VoiceInt(0, AL_BUFFER)), buffer);
    EXPECT_EQ(BufferInt(buffer, AL_SIZE), LongFrames * 2);
}

TEST_F(OpenALSoundManagerTest, ContextClearedByTheSessionIsMadeCurrentAgainBeforeUse)
{
    App::MainThreadQueue mainThread;
    App::AudioSession session(mainThread, false);
    // The manager made by the fixture has already set its context as the current one.
    ALCcontext* const ours = alcGetCurrentContext();
    ASSERT_NE(ours, nullptr);

    session.DeactivateMusic();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // No test code restores the context: the play itself must do so before it touches a voice.
    PlayLong();
    EXPECT_EQ(alcGetCurrentContext(), ours);
    EXPECT_EQ(VoiceInt(0, AL_SOURCE_STATE), AL_PLAYING);

    session.AudioInterrupted(true);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // Setting the listener has to restore the context as well, not only playing.
    m_Sounds.SetListenerPosition(b2Vec2(1.0f, 2.0f));
    EXPECT_EQ(alcGetCurrentContext(), ours);
}
