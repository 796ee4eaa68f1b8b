/*
 * Encodes drawn pictures and an optional mono soundtrack into an MP4 or QuickTime file through
 * FFmpeg. The constructor of Encoder settles the muxer, opens the encoders, then opens the file
 * and writes its header; Run feeds sound and pictures in turn and ends with the trailer. Both
 * kinds of data pass through Encode, which takes packets from an encoder, moves their stamps to
 * the stream's clock and hands them to the muxer. Picture stamps count pictures and sound stamps
 * count samples, both shifted by the same start.
 */
#include "builder/MovieWriter.h"

#include "shell/movie/library/MovieCodec.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Builder {

namespace {

using namespace App::MovieCodec;

// The samples in each frame of PCM sound.
constexpr int PcmFrameSize = 1024;

// FFmpeg reports errors as negative numbers, so zero and positive results pass; a failure throws
// with the step's name and the library's text.
void Check(int result, std::string const& step)
{
    if (result < 0) {
        throw std::runtime_error("writing a movie: " + step + ": " + ErrorText(result));
    }
}

// The encoder's first sample format: S16 for MPEG audio and PCM, planar floats
// for AAC. FFmpeg 7.1 asks it through avcodec_get_supported_config; FFmpeg 8
// removed the codec's own list, which older ones have alone.
AVSampleFormat FirstSampleFormat(AVCodecContext const& c)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    void const* formats = nullptr;
    int count = 0;
    Check(avcodec_get_supported_config(&c, nullptr, AV_CODEC_CONFIG_SAMPLE_FORMAT, 0, &formats, &count),
          "asking the sound encoder's formats");
    AVSampleFormat const* const first = count > 0 ? static_cast<AVSampleFormat const*>(formats) : nullptr;
#else
    AVSampleFormat const* const first = c.codec->sample_fmts;
#endif
    // The codec's own list ends with AV_SAMPLE_FMT_NONE, so that value in first place means an
    // empty list.
    if (first == nullptr || *first == AV_SAMPLE_FMT_NONE) {
        throw std::runtime_error("writing a movie: the sound encoder names no sample format");
    }
    return *first;
}

// Freeing the context does not close its file, so the file is closed first, while the context
// still holds the handle. This also runs when the Encoder constructor throws half way, since
// m_Output is a complete member by then.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb != nullptr && (context->oformat->flags & AVFMT_NOFILE) == 0) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

// One encoder and the stream its packets go to.
struct Track {
    CodecPtr codec;
    // Owned by the output context, unlike the codec, so it must not be used after m_Output is
    // gone.
    AVStream* stream = nullptr;
};

// Good for one Run: draining ends the encoders and the trailer ends the file. It keeps a reference
// to the content, which must outlive it.
class Encoder {
public:
    Encoder(std::string const& path, MovieContent const& content) : m_Content(content)
    {
        QuietenLibraryLog();
        AVFormatContext* raw = nullptr;
        Check(avformat_alloc_output_context2(&raw, nullptr, content.quickTime ? "mov" : "mp4", path.c_str()),
              "choosing the muxer");
        m_Output.reset(raw);
        m_Output->flags |= AVFMT_FLAG_BITEXACT;
        OpenVideo();
        if (!content.sound.empty()) {
            OpenAudio();
        }
        Check(avio_open(&m_Output->pb, path.c_str(), AVIO_FLAG_WRITE), "opening " + path);
        // Every stream must be added and described before this call, and the muxer may replace the
        // streams' time bases in it.
        Check(avformat_write_header(m_Output.get(), nullptr), "writing the header");
    }

    void Run()
    {
        for (int i = 0; i < m_Content.frameCount; ++i) {
            // The sound up to the end of this picture goes first, so the two
            // interleave in time order.
            WriteSoundUntil(static_cast<double>(i + 1) / m_Content.fps);
            WritePicture(i);
        }
        // A time far past any sound: WriteSoundUntil cuts it to the soundtrack's length, so sound
        // that outlasts the pictures is still written whole.
        WriteSoundUntil(1.0e9);
        Drain(m_Video);
        if (m_Audio.codec) {
            Drain(m_Audio);
        }
        Check(av_write_trailer(m_Output.get()), "writing the trailer");
    }

private:
    // Leaves the codec unopened, so that the caller can set size, rate and format before
    // OpenTrack.
    Track AddTrack(AVCodecID id, char const* what)
    {
        AVCodec const* codec = avcodec_find_encoder(id);
        if (codec == nullptr) {
            throw std::runtime_error(std::string("writing a movie: this libavcodec has no ") + what + " encoder");
        }
        Track track;
        track.codec.reset(avcodec_alloc_context3(codec));
        track.stream = avformat_new_stream(m_Output.get(), nullptr);
        if (!track.codec || track.stream == nullptr) {
            throw std::runtime_error("writing a movie: out of memory");
        }
        track.codec->thread_count = 1;
        track.codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // Such containers keep the codec's header in the track's description, not in the packets;
        // the encoder must know this before it is opened.
        if ((m_Output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        return track;
    }

    void OpenTrack(Track& track, std::string const& what)
    {
        Check(avcodec_open2(track.codec.get(), track.codec->codec, nullptr), "opening the " + what + " encoder");
        // Copied only after opening, because the encoder fills in its header data and frame size
        // then.
        Check(avcodec_parameters_from_context(track.stream->codecpar, track.codec.get()), "describing the " + what);
        track.stream->time_base = track.codec->time_base;
    }

    void OpenVideo()
    {
        // At 24 pictures a second a start of 0.5 s gives 12 ticks. A start of 0.51 s gives 12.24,
        // rounded to 12, which is 0.5 s again and 0.01 s off, so it is refused. The rate is tested
        // before the division by it.
        m_StartTicks = std::lround(m_Content.startSeconds * m_Content.fps);
        if (m_Content.width <= 0 || m_Content.height <= 0 || m_Content.fps <= 0 || m_Content.frameCount <= 0 ||
            m_StartTicks < 0 ||
            std::abs(static_cast<double>(m_StartTicks) / m_Content.fps - m_Content.startSeconds) > 1.0e-9) {
            throw std::runtime_error("writing a movie: the size, the rate and the length must be above 0 and the "
                                     "start a whole number of pictures");
        }
        m_Video = AddTrack(AV_CODEC_ID_MPEG4, "MPEG-4 video");
        AVCodecContext& c = *m_Video.codec;
        c.width = m_Content.width;
        c.height = m_Content.height;
        c.time_base = AVRational{1, m_Content.fps};
        c.framerate = AVRational{m_Content.fps, 1};
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        // At most a second between key pictures; without B-frames the packets come out in display
        // order.
        c.gop_size = m_Content.fps;
        c.max_b_frames = 0;
        // Fixed quality: small files that still show clean shapes.
        c.flags |= AV_CODEC_FLAG_QSCALE;
        c.global_quality = FF_QP2LAMBDA * 4;
        OpenTrack(m_Video, "video");
        m_Scaler.reset(sws_getContext(c.width, c.height, AV_PIX_FMT_RGBA, c.width, c.height, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr));
        if (!m_Scaler) {
            throw std::runtime_error("writing a movie: no RGBA to YUV converter");
        }
        m_Picture = MakeFrame();
        m_Picture->format = c.pix_fmt;
        m_Picture->width = c.width;
        m_Picture->height = c.height;
        Check(av_frame_get_buffer(m_Picture.get(), 0), "allocating a picture");
    }

    void OpenAudio()
    {
        switch (m_Content.soundCodec) {
        case MovieSoundCodec::Mp2:
            m_Audio = AddTrack(AV_CODEC_ID_MP2, "MPEG audio layer II");
            break;
        case MovieSoundCodec::Aac:
            m_Audio = AddTrack(AV_CODEC_ID_AAC, "AAC");
            break;
        case MovieSoundCodec::Pcm:
            m_Audio = AddTrack(AV_CODEC_ID_PCM_S16BE, "PCM");
            break;
        }
        AVCodecContext& c = *m_Audio.codec;
        c.sample_fmt = FirstSampleFormat(c);
        c.sample_rate = m_Content.sampleRate;
        c.bit_rate = m_Content.soundBitRate;
        c.time_base = AVRational{1, m_Content.sampleRate};
        av_channel_layout_default(&c.ch_layout, 1);
        OpenTrack(m_Audio, "sound");
        m_Sound = MakeFrame();
        m_Sound->format = c.sample_fmt;
        m_Sound->sample_rate = c.sample_rate;
        // PCM takes frames of any length.
        m_Sound->nb_samples = c.frame_size > 0 ? c.frame_size : PcmFrameSize;
        // The buffer's size follows from the format, the sample count and the channel layout, so
        // all three are set before it is allocated.
        Check(av_channel_layout_copy(&m_Sound->ch_layout, &c.ch_layout), "describing the sound");
        Check(av_frame_get_buffer(m_Sound.get(), 0), "allocating sound");
    }

    void WritePicture(int index)
    {
        Canvas canvas(m_Content.width, m_Content.height);
        m_Content.draw(index, canvas);
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a fresh one in that case.
        Check(av_frame_make_writable(m_Picture.get()), "reusing a picture");
        // The canvas keeps its bottom row first; a movie starts at the top.
        int const stride = m_Content.width * 4;
        // For 192 x 128 the stride is 768 bytes and the last row starts at 127 * 768 = 97536; the
        // negative stride then walks back to row 0, turning the picture over.
        std::uint8_t const* lastRow = canvas.Pixels().data() + static_cast<std::ptrdiff_t>(m_Content.height - 1) * stride;
        std::uint8_t const* planes[1] = {lastRow};
        int const strides[1] = {-stride};
        sws_scale(m_Scaler.get(), planes, strides, 0, m_Content.height, m_Picture->data, m_Picture->linesize);
        m_Picture->pts = m_StartTicks + index;
        Encode(m_Video, m_Picture.get());
    }

    // Writes whole frames, so it may run past the time asked and later calls may write nothing.
    // With 22050 Hz, 24 pictures a second and frames of 1152 samples, the first four pictures
    // bring one frame each, 4608 samples; the fifth asks for 4593 and brings none.
    void WriteSoundUntil(double seconds)
    {
        if (!m_Audio.codec) {
            return;
        }
        auto const total = static_cast<std::int64_t>(m_Content.sound.size());
        auto const until = std::min<std::int64_t>(total, static_cast<std::int64_t>(seconds * m_Content.sampleRate));
        int const frameSize = m_Sound->nb_samples;
        // The other branch writes 16-bit samples, so an encoder added here must take one of these
        // two formats. One plane is enough for mono.
        bool const floats = m_Sound->format == AV_SAMPLE_FMT_FLTP;
        while (m_SoundWritten < until) {
            Check(av_frame_make_writable(m_Sound.get()), "reusing sound");
            for (int i = 0; i < frameSize; ++i) {
                std::int64_t const at = m_SoundWritten + i;
                // The last frame is filled up with silence: 22050 samples take 20 frames of 1152,
                // the last 990 samples being zero. Clamping keeps the 16-bit value within 32767
                // either way.
                float const v = at < total ? std::clamp(m_Content.sound[static_cast<std::size_t>(at)], -1.0f, 1.0f) : 0.0f;
                if (floats) {
                    reinterpret_cast<float*>(m_Sound->data[0])[i] = v;
                } else {
                    reinterpret_cast<std::int16_t*>(m_Sound->data[0])[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
                }
            }
            // In samples: 12 start ticks at 24 pictures a second and 22050 Hz shift the sound by
            // 11025. Multiplying first keeps the fraction until the one division.
            m_Sound->pts = m_SoundWritten + m_StartTicks * m_Content.sampleRate / m_Content.fps;
            Encode(m_Audio, m_Sound.get());
            m_SoundWritten += frameSize;
        }
    }

    // A frame may yield no packet or several, so packets are taken until the encoder wants more
    // input (EAGAIN) or has been drained (EOF). A null frame starts the draining.
    void Encode(Track& track, AVFrame const* frame)
    {
        Check(avcodec_send_frame(track.codec.get(), frame), "encoding");
        PacketPtr packet = MakePacket();
        for (;;) {
            int const result = avcodec_receive_packet(track.codec.get(), packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return;
            }
            Check(result, "encoding");
            // Without a duration the last picture would lie beyond the end
            // the file's edit list gives, and players would drop it.
            if (packet->duration == 0 && track.codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                // One tick of the encoder's clock, which is one picture; it has to be set before
                // the rescaling below converts it.
                packet->duration = 1;
            }
            av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            Check(av_interleaved_write_frame(m_Output.get(), packet.get()), "writing a packet");
        }
    }

    void Drain(Track& track) { Encode(track, nullptr); }

    MovieContent const& m_Content;
    OutputPtr m_Output;
    Track m_Video;
    // Its codec stays null for a silent movie, which is how Run and WriteSoundUntil tell.
    Track m_Audio;
    ScalerPtr m_Scaler;
    FramePtr m_Picture;
    FramePtr m_Sound;
    // Samples sent to the encoder, the last frame's silence included, so it can end above the
    // soundtrack's length.
    std::int64_t m_SoundWritten = 0;
    std::int64_t m_StartTicks = 0; // the pictures' first stamp
};

} // namespace

// Content that the constructor refuses throws before the file is opened; a failure after that
// leaves an unfinished file at the path.
void WriteMovie(std::string const& path, MovieContent const& content)
{
    if (!content.draw) {
        throw std::runtime_error("writing a movie: nothing draws its pictures");
    }
    Encoder encoder(path, content);
    encoder.Run();
}

} // namespace Builder
