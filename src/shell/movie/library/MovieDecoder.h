#pragma once

#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/library/MovieFile.h"
#include "shell/movie/library/MoviePictureConverter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace App {

// Reads a movie file (an MP4 file as the builder writes them, and nothing
// else) with libavformat, decodes its pictures with libavcodec (turned into
// RGBA by libswscale, at the size they are shown at) and its sound (turned
// into 16-bit PCM, one or two channels, by libswresample). It runs in the
// program rux-movie, with FFmpeg; the game reaches it through
// OpenMovieDecoder.
class MovieDecoder final : public IMovieDecoder {
public:
    // Reads the movie open on fd (taken), called `path` in messages; throws
    // MovieError when it cannot be played or is not a movie of the game's
    // kind. Pictures larger than maxWidth x maxHeight come out scaled down to
    // fit, keeping their shape; none is scaled up.
    MovieDecoder(std::string const& path, int fd, int maxWidth = MaxPictureSide, int maxHeight = MaxPictureSide);
    ~MovieDecoder() override;
    MovieDecoder(MovieDecoder const&) = delete;
    MovieDecoder& operator=(MovieDecoder const&) = delete;

    bool AdvanceTo(double seconds) override;
    MoviePicture const& GetPicture() const override { return m_Picture; }
    bool HasEnded(double seconds) const override;
    bool HasSound() const override { return m_SoundCodec != nullptr; }
    int GetSampleRate() const override { return m_SampleRate; }
    int GetChannels() const override { return m_Channels; }
    std::vector<std::int16_t> TakeSound(std::size_t maxSamples) override;
    std::vector<std::string> TakeNotices() override;

private:
    void OpenPicture();
    void OpenSound();
    // Leaves the movie silent from here, with a notice: the movie's name,
    // then `how`.
    void DropSound(std::string const& how);
    // Reads one packet: pictures are kept for later, sound decoded at once,
    // as far as the lead allows. False when nothing was read: at the end of
    // the file, on a read fault, or while the sound decoder still holds
    // frames that would take the sound past its lead.
    bool ReadPacket();
    // Hands the sound decoder a packet (none: the end of the sound) and
    // receives what it decodes.
    void SendSound(AVPacket const* packet);
    // Receives the sound decoder's frames while the sound is within its lead;
    // false when some are left for later.
    bool ReceiveSound();
    // Makes the resampler take sound of this form to the movie's own.
    bool MakeResampler(AVChannelLayout const& layout, int format, int rate);
    // Whether the resampler takes the frame's form, made anew when it does not.
    bool FitResampler(AVFrame const& frame);
    // Resamples `count` samples to the movie's form; with none, what the
    // resampler still holds.
    void Resample(std::uint8_t const* const* samples, int count);
    enum class PictureRead { Decoded, Later, None };
    // The next picture in order; Later while reading on to it would decode
    // the sound too far ahead of the clock, None when there are no more.
    PictureRead DecodeNextPicture(AVFrame& into);
    // Decodes the next picture into m_Next unless it holds one or the
    // pictures are over.
    void DecodeAhead();
    // Whether the game shows a picture of this size; the pictures end at
    // one it does not, with a notice. A picture FFmpeg refused leaves the
    // decoder a size of 0 x 0.
    bool AcceptsPictureSize(int width, int height);
    double PictureTime(AVFrame const& frame);
    // The pictures stop at one stamped past the movie's end.
    void EndPicturesAt(double stamp);
    // Says once that the movie ends by its length, not its contents: `what`
    // runs past the end.
    void NoticeEndingEarly(std::string const& what);
    // Whether the pictures have played out by `seconds` (a last picture that
    // ends less than `pictureSlack` later is taken as over), and the sound
    // by then or before `paddedEnd` (a sound that ends before it is taken as
    // over: what is left is padding).
    bool HasPlayedOut(double seconds, double paddedEnd = 0.0, double pictureSlack = 0.0) const;
    // Keeps the length of the longest sound frame decoded: an encoder pads
    // the last frame of its sound, which may so run past the movie's end by
    // less than a frame (an MP3 encoder's, by some 24 ms).
    void NoteSoundFrameLength(AVFrame const& frame);
    double SoundSeconds() const;
    // Whether the sound is decoded `lead` seconds past the clock or further.
    bool SoundIsAhead(double lead) const;
    // When the movie ends at the latest: its stated length; without one, a
    // little past its sound once all of it is decoded, or, silent, a little
    // past its last picture.
    double EndBound() const;

    std::string m_Path;
    MovieFile m_File; // outlives m_Input, which reads through it
    MovieCodec::InputPtr m_Input;
    int m_PictureStream = -1;
    int m_SoundStream = -1;
    MovieCodec::CodecPtr m_PictureCodec;
    MovieCodec::CodecPtr m_SoundCodec;
    MovieCodec::ResamplerPtr m_Resampler;
    // The form of sound the resampler was made for.
    AVChannelLayout m_ResamplerLayout{};
    int m_ResamplerFormat = -1;
    int m_ResamplerRate = 0;
    MovieCodec::PacketPtr m_Packet;
    MovieCodec::FramePtr m_SoundFrame;
    std::deque<MovieCodec::PacketPtr> m_PicturePackets;
    bool m_EndOfFile = false;
    bool m_SoundPending = false; // the sound decoder holds frames not yet received
    bool m_SoundFlushed = false; // the end of the sound was sent
    bool m_SoundDrained = false; // all of the sound is decoded
    bool m_PicturesFlushed = false;
    bool m_PicturesDone = false;

    MovieCodec::FramePtr m_Current; // the picture showing
    MovieCodec::FramePtr m_Next;    // decoded, not yet due
    bool m_HasNext = false;
    double m_NextTime = 0.0;
    double m_LastPictureTime = 0.0;
    double m_LastPictureEnd = 0.0;
    double m_FrameDuration = 1.0 / 25.0;
    double m_PreviousTime = -1.0;
    double m_Clock = 0.0; // how far the movie has played, as AdvanceTo last said
    double m_StatedEnd;
    bool m_EndingEarly = false;
    MoviePictureConverter m_Converter;
    MoviePicture m_Picture;

    int m_SampleRate = 0;
    int m_Channels = 0;
    std::int64_t m_SoundFramesDecoded = 0;
    double m_SoundFrameSeconds = 0.0; // the longest sound frame's length
    std::deque<std::int16_t> m_Sound;
    std::vector<std::string> m_Notices;
};

} // namespace App
