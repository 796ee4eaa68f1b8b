#include "shell/movie/library/MovieDecoder.h"

#include "shell/movie/library/MoviePictureSize.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <utility>

namespace App {

namespace {

using namespace MovieCodec;

// Sound is decoded this far ahead of the clock, so its output never runs dry
// between two frames.
constexpr double SoundLead = 0.5;
// Reading on to the next picture decodes the sound on the way, but never
// this far ahead of the clock: sound whose tables run on long past the
// pictures is decoded as it comes due, not all at once.
constexpr double MaxSoundAhead = SoundLead + 0.25;
// A file whose sound lies far behind its pictures is not read without bound.
constexpr std::size_t MaxQueuedPicturePackets = 600;
// A picture due on the clock's tick shows on that tick, rounding aside.
constexpr double TimeTolerance = 1.0e-6;
// A movie's stated length is rounded to microseconds.
constexpr double EndTolerance = 1.0e-5;
// A last picture that outlasts the stated end by less than one of the
// game's frames (60 a second) is no early end: a movie of varying rate gives
// its last picture the pictures' mean length, which can run past the end by
// a little.
constexpr double PictureOverrun = 1.0 / 60.0;
// Sound is counted sample by sample, so no damaged stamp can stretch it: a
// movie that states no length ends this long after its sound at the latest.
constexpr double SoundEndMargin = 3.0;
// A silent movie that states no length ends this long after its last picture
// that came in time; a picture due later than that ends it there.
constexpr double PictureEndMargin = 3.0;

// The game's movies are MP4 files of MPEG-4 video and MPEG audio layer II,
// as the builder writes them; FFmpeg reads them with its MOV demuxer. An MP4
// file marks its sound only as MPEG audio, which FFmpeg names MP3 and decodes
// with the one decoder of all three layers.
constexpr char const* MovieFormats = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr char const* MovieDecoders = "mpeg4,mp2,mp2float,mp3,mp3float";
constexpr AVCodecID PictureCodec = AV_CODEC_ID_MPEG4;
constexpr AVCodecID SoundCodecs[] = {AV_CODEC_ID_MP2, AV_CODEC_ID_MP3};
// Decoding runs on the calling thread: the decoder program, once confined,
// may start no thread.
constexpr int DecodingThreads = 1;

std::string NotAGameMovie(std::string const& path, std::string const& why)
{
    return path + " is not a movie this game plays: " + why;
}

std::string Seconds(double seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// A movie names no other file or stream: nothing is opened on its behalf.
int RefuseToOpen(AVFormatContext*, AVIOContext**, char const*, int, AVDictionary**) { return AVERROR(EPERM); }

// A decoder for the stream when its codec is one of those the game's movies use.
CodecPtr OpenDecoder(AVStream const& stream, std::span<AVCodecID const> wanted)
{
    if (std::find(wanted.begin(), wanted.end(), stream.codecpar->codec_id) == wanted.end()) {
        return nullptr;
    }
    AVCodec const* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (context) {
        context->max_pixels = MaxPicturePixels;
        context->thread_count = DecodingThreads;
    }
    if (!context || avcodec_parameters_to_context(context.get(), stream.codecpar) < 0 ||
        avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

// avformat_find_stream_info, which decodes the first pictures: FFmpeg is
// told to refuse one larger than the game shows rather than allocate for it,
// and to decode on the calling thread.
int FindStreamInfo(AVFormatContext& input)
{
    std::vector<AVDictionary*> options(input.nb_streams, nullptr);
    for (AVDictionary*& each : options) {
        av_dict_set_int(&each, "max_pixels", MaxPicturePixels, 0);
        av_dict_set_int(&each, "threads", DecodingThreads, 0);
    }
    int const result = avformat_find_stream_info(&input, options.data());
    for (AVDictionary*& each : options) {
        av_dict_free(&each);
    }
    return result;
}

} // namespace

MovieDecoder::MovieDecoder(std::string const& path, int fd, int maxWidth, int maxHeight)
    : m_Path(path)
    , m_File(path, fd)
    , m_Packet(MakePacket())
    , m_SoundFrame(MakeFrame())
    , m_Current(MakeFrame())
    , m_Next(MakeFrame())
    , m_StatedEnd(std::numeric_limits<double>::infinity())
    , m_Converter(maxWidth, maxHeight)
{
    QuietenLibraryLog();
    // An MP4 file opens with its file-type box; anything else (a playlist, a
    // list of files, a picture) is not one of the game's movies, and is
    // refused before FFmpeg looks at it.
    if (std::string const head = m_File.ReadHead(8); head.size() < 8 || head.compare(4, 4, "ftyp") != 0) {
        throw MovieError(NotAGameMovie(path, "it is not an MP4 file"));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        throw MovieError(path + " cannot be read: out of memory");
    }
    raw->pb = m_File.GetReader();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->io_open = &RefuseToOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", MovieFormats, 0);
    av_dict_set(&options, "codec_whitelist", MovieDecoders, 0);
    // No name to open or to resolve another file against: the bytes come from m_File.
    int const result = avformat_open_input(&raw, "", av_find_input_format("mp4"), &options);
    av_dict_free(&options);
    if (result < 0) {
        throw MovieError(path + " is damaged: " + ErrorText(result));
    }
    m_Input.reset(raw);
    RefuseLargePictures(path, *m_Input);
    if (int const found = FindStreamInfo(*m_Input); found < 0) {
        throw MovieError(path + " is damaged: " + ErrorText(found));
    }
    if (m_Input->duration != AV_NOPTS_VALUE && m_Input->duration > 0) {
        m_StatedEnd = static_cast<double>(m_Input->duration) / AV_TIME_BASE;
    }
    OpenPicture();
    OpenSound();
    // The movie is open once its first picture is decoded: what FFmpeg
    // first makes for pictures of its size (its tables, its first frame)
    // is made within the open's time, not the first answer's.
    DecodeAhead();
}

MovieDecoder::~MovieDecoder() { av_channel_layout_uninit(&m_ResamplerLayout); }

void MovieDecoder::OpenPicture()
{
    m_PictureStream = av_find_best_stream(m_Input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_PictureStream < 0) {
        throw MovieError(NotAGameMovie(m_Path, "it has no pictures"));
    }
    AVStream const& stream = *m_Input->streams[m_PictureStream];
    if (stream.codecpar->codec_id != PictureCodec) {
        throw MovieError(NotAGameMovie(m_Path, "its pictures are not MPEG-4 video"));
    }
    m_PictureCodec = OpenDecoder(stream, std::span(&PictureCodec, 1));
    if (!m_PictureCodec || m_PictureCodec->width <= 0 || m_PictureCodec->height <= 0) {
        throw MovieError(m_Path + " has pictures this build cannot decode");
    }
    RefuseUnshowablePictures(m_Path, m_PictureCodec->width, m_PictureCodec->height);
    AVRational const rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        m_FrameDuration = av_q2d(av_inv_q(rate));
    }
}

void MovieDecoder::OpenSound()
{
    m_SoundStream = av_find_best_stream(m_Input.get(), AVMEDIA_TYPE_AUDIO, -1, m_PictureStream, nullptr, 0);
    if (m_SoundStream < 0) {
        return;
    }
    // Sound that cannot be played leaves a silent movie, still worth showing.
    AVStream const& stream = *m_Input->streams[m_SoundStream];
    if (std::find(std::begin(SoundCodecs), std::end(SoundCodecs), stream.codecpar->codec_id) == std::end(SoundCodecs)) {
        DropSound("plays without sound: its sound is not MPEG audio");
        return;
    }
    m_SoundCodec = OpenDecoder(stream, SoundCodecs);
    if (!m_SoundCodec || m_SoundCodec->sample_rate <= 0 || m_SoundCodec->ch_layout.nb_channels <= 0) {
        DropSound("plays without sound: its sound cannot be decoded");
        return;
    }
    // The player is told this form once; whatever the frames say later is
    // resampled to it.
    m_SampleRate = m_SoundCodec->sample_rate;
    m_Channels = std::min(m_SoundCodec->ch_layout.nb_channels, 2);
    if (!MakeResampler(m_SoundCodec->ch_layout, m_SoundCodec->sample_fmt, m_SampleRate)) {
        DropSound("plays without sound: its sound cannot be converted");
    }
}

void MovieDecoder::DropSound(std::string const& how)
{
    m_Notices.push_back(m_Path + " " + how);
    m_SoundCodec.reset();
    m_Resampler.reset();
    m_SoundStream = -1;
}

bool MovieDecoder::MakeResampler(AVChannelLayout const& layout, int format, int rate)
{
    if (rate <= 0 || layout.nb_channels <= 0 || format < 0) {
        return false;
    }
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_Channels);
    SwrContext* resampler = nullptr;
    // The layouts are only read, though this FFmpeg's signature does not say so.
    if (swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, m_SampleRate, const_cast<AVChannelLayout*>(&layout),
                            static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return false;
    }
    m_Resampler.reset(resampler);
    av_channel_layout_uninit(&m_ResamplerLayout);
    if (av_channel_layout_copy(&m_ResamplerLayout, &layout) < 0) {
        m_Resampler.reset();
        return false;
    }
    m_ResamplerFormat = format;
    m_ResamplerRate = rate;
    return true;
}

bool MovieDecoder::FitResampler(AVFrame const& frame)
{
    if (frame.format == m_ResamplerFormat && frame.sample_rate == m_ResamplerRate &&
        av_channel_layout_compare(&frame.ch_layout, &m_ResamplerLayout) == 0) {
        return true;
    }
    // A frame of another form than those before (an MPEG audio frame's
    // header may say so): what the old resampler holds goes out first.
    Resample(nullptr, 0);
    if (MakeResampler(frame.ch_layout, frame.format, frame.sample_rate)) {
        return true;
    }
    DropSound("plays on without sound from " + Seconds(SoundSeconds()) +
              ": its sound changes to a form that cannot be converted (" +
              std::to_string(frame.ch_layout.nb_channels) + " channels at " + std::to_string(frame.sample_rate) +
              " Hz)");
    return false;
}

void MovieDecoder::Resample(std::uint8_t const* const* samples, int count)
{
    int const capacity = m_Resampler ? swr_get_out_samples(m_Resampler.get(), count) : 0;
    if (capacity <= 0) {
        return;
    }
    std::vector<std::int16_t> converted(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(m_Channels));
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    int const made = swr_convert(m_Resampler.get(), &out, capacity, const_cast<std::uint8_t const**>(samples), count);
    if (made > 0) {
        m_Sound.insert(m_Sound.end(), converted.begin(),
                       converted.begin() + static_cast<std::ptrdiff_t>(made) * m_Channels);
        m_SoundFramesDecoded += made;
    }
}

bool MovieDecoder::ReadPacket()
{
    // The sound decoder takes no packet while it holds frames of the last.
    if (!ReceiveSound() || m_EndOfFile) {
        return false;
    }
    if (av_read_frame(m_Input.get(), m_Packet.get()) < 0) {
        // The end, or a fault: either way no more of the file plays.
        m_EndOfFile = true;
        SendSound(nullptr);
        return false;
    }
    // Once the pictures have ended, the rest of them is passed over.
    if (m_Packet->stream_index == m_PictureStream && !m_PicturesDone) {
        PacketPtr kept = MakePacket();
        av_packet_move_ref(kept.get(), m_Packet.get());
        m_PicturePackets.push_back(std::move(kept));
    } else if (m_Packet->stream_index == m_SoundStream) {
        SendSound(m_Packet.get());
    }
    av_packet_unref(m_Packet.get());
    return true;
}

void MovieDecoder::SendSound(AVPacket const* packet)
{
    if (!m_SoundCodec) {
        return;
    }
    m_SoundFlushed = packet == nullptr;
    m_SoundPending = avcodec_send_packet(m_SoundCodec.get(), packet) >= 0;
    if (!m_SoundPending && m_SoundFlushed) {
        m_SoundDrained = true;
    }
    ReceiveSound();
}

bool MovieDecoder::ReceiveSound()
{
    while (m_SoundCodec && m_SoundPending) {
        // One packet may hold thousands of frames: past the lead, the rest
        // wait in the decoder until the clock comes nearer.
        if (SoundIsAhead(MaxSoundAhead)) {
            return false;
        }
        if (avcodec_receive_frame(m_SoundCodec.get(), m_SoundFrame.get()) < 0) {
            // The packet used up, or a fault that ends it here.
            m_SoundPending = false;
            if (m_SoundFlushed) {
                Resample(nullptr, 0);
                m_SoundDrained = true;
            }
            break;
        }
        if (FitResampler(*m_SoundFrame)) {
            NoteSoundFrameLength(*m_SoundFrame);
            Resample(m_SoundFrame->extended_data, m_SoundFrame->nb_samples);
        }
        av_frame_unref(m_SoundFrame.get());
    }
    return true;
}

MovieDecoder::PictureRead MovieDecoder::DecodeNextPicture(AVFrame& into)
{
    for (;;) {
        int const result = avcodec_receive_frame(m_PictureCodec.get(), &into);
        if (result >= 0) {
            return AcceptsPictureSize(into.width, into.height) ? PictureRead::Decoded : PictureRead::None;
        }
        if (result != AVERROR(EAGAIN)) {
            return PictureRead::None; // drained, or a fault that ends the pictures here
        }
        while (m_PicturePackets.empty() && !SoundIsAhead(MaxSoundAhead) && ReadPacket()) {
        }
        if (!m_PicturePackets.empty()) {
            PacketPtr const packet = std::move(m_PicturePackets.front());
            m_PicturePackets.pop_front();
            // A damaged packet is skipped, and the decoder recovers at the
            // next; a picture FFmpeg refuses for its size leaves it none.
            if (avcodec_send_packet(m_PictureCodec.get(), packet.get()) < 0 &&
                !AcceptsPictureSize(m_PictureCodec->width, m_PictureCodec->height)) {
                return PictureRead::None;
            }
        } else if (!m_EndOfFile) {
            return PictureRead::Later;
        } else if (!m_PicturesFlushed) {
            m_PicturesFlushed = true;
            avcodec_send_packet(m_PictureCodec.get(), nullptr);
        } else {
            return PictureRead::None;
        }
    }
}

bool MovieDecoder::AcceptsPictureSize(int width, int height)
{
    if (IsShowablePictureSize(width, height)) {
        return true;
    }
    m_Notices.push_back(m_Path + " shows no pictures past " + Seconds(m_LastPictureEnd) + ": the next is " +
                        LargerThanShown());
    m_PicturePackets.clear();
    return false;
}

double MovieDecoder::PictureTime(AVFrame const& frame)
{
    AVStream const& stream = *m_Input->streams[m_PictureStream];
    double time = m_PreviousTime < 0.0 ? 0.0 : m_PreviousTime + m_FrameDuration;
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
        // In doubles: damaged stamps may lie anywhere in 64 bits.
        double const start = stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) : 0.0;
        double const stamped = (static_cast<double>(frame.best_effort_timestamp) - start) * av_q2d(stream.time_base);
        if (std::isfinite(stamped)) {
            time = stamped;
        }
    }
    // Times only move forward, so a damaged stamp cannot stall the movie.
    time = std::max(time, m_PreviousTime < 0.0 ? 0.0 : m_PreviousTime);
    m_PreviousTime = time;
    return time;
}

void MovieDecoder::DecodeAhead()
{
    if (m_HasNext || m_PicturesDone) {
        return;
    }
    PictureRead const read = DecodeNextPicture(*m_Next);
    m_HasNext = read == PictureRead::Decoded;
    m_PicturesDone = read == PictureRead::None;
    if (m_HasNext) {
        m_NextTime = PictureTime(*m_Next);
    }
}

bool MovieDecoder::AdvanceTo(double seconds)
{
    m_Clock = seconds;
    while (HasSound() && !SoundIsAhead(SoundLead) && m_PicturePackets.size() < MaxQueuedPicturePackets &&
           ReadPacket()) {
    }
    bool changed = false;
    for (;;) {
        DecodeAhead();
        if (m_HasNext && m_NextTime > EndBound() + EndTolerance) {
            EndPicturesAt(m_NextTime);
        }
        // The first picture shows from the start, whatever its stamp.
        bool const first = m_Picture.rgba.empty() && !changed;
        bool const due = m_HasNext && (m_NextTime <= seconds + TimeTolerance || first);
        if (!due) {
            break;
        }
        // Only the last due picture is converted; earlier ones are skipped.
        std::swap(m_Current, m_Next);
        m_HasNext = false;
        m_LastPictureTime = m_NextTime;
        m_LastPictureEnd = m_NextTime + m_FrameDuration;
        changed = true;
        // A first picture not stamped before the clock shows alone (times
        // only move forward): the next is decoded when it is asked for, so
        // the first answer holds one picture's work, not two. A picture of
        // the largest size takes much fresh memory for each.
        if (first && m_NextTime >= seconds - TimeTolerance) {
            break;
        }
    }
    if (changed) {
        m_Converter.Convert(*m_Current, m_Picture);
    }
    // Sound past the end by less than one of its frames is an encoder's
    // padding of its last frame.
    if (seconds >= EndBound() &&
        !HasPlayedOut(seconds + EndTolerance, EndBound() + m_SoundFrameSeconds, PictureOverrun)) {
        NoticeEndingEarly(m_LastPictureEnd > seconds ? "its last picture lasts until " + Seconds(m_LastPictureEnd)
                                                     : std::string("its sound runs on"));
    }
    return changed;
}

void MovieDecoder::EndPicturesAt(double stamp)
{
    NoticeEndingEarly("a picture is stamped at " + Seconds(stamp));
    m_HasNext = false;
    m_PicturesDone = true;
    m_PicturePackets.clear();
}

double MovieDecoder::SoundSeconds() const
{
    return m_SampleRate > 0 ? static_cast<double>(m_SoundFramesDecoded) / m_SampleRate : 0.0;
}

bool MovieDecoder::SoundIsAhead(double lead) const { return HasSound() && SoundSeconds() >= m_Clock + lead; }

double MovieDecoder::EndBound() const
{
    if (std::isfinite(m_StatedEnd)) {
        return m_StatedEnd;
    }
    if (m_SoundCodec && !m_SoundDrained) {
        return m_StatedEnd; // not known before all of the sound is decoded
    }
    if (m_SoundCodec && m_SoundFramesDecoded > 0) {
        return SoundSeconds() + SoundEndMargin;
    }
    // Silent, or its sound given up on: only the pictures say how long it runs.
    return std::max(m_LastPictureTime, SoundSeconds()) + PictureEndMargin;
}

void MovieDecoder::NoticeEndingEarly(std::string const& what)
{
    if (!m_EndingEarly) {
        m_EndingEarly = true;
        m_Notices.push_back(m_Path + " ends early: " + what + ", past the movie's end at " + Seconds(EndBound()));
    }
}

void MovieDecoder::NoteSoundFrameLength(AVFrame const& frame)
{
    if (frame.sample_rate > 0) {
        m_SoundFrameSeconds = std::max(m_SoundFrameSeconds, static_cast<double>(frame.nb_samples) / frame.sample_rate);
    }
}

bool MovieDecoder::HasPlayedOut(double seconds, double paddedEnd, double pictureSlack) const
{
    bool const picturesOver = m_PicturesDone && !m_HasNext && seconds + pictureSlack >= m_LastPictureEnd;
    bool const soundOver =
        (!m_SoundCodec || m_SoundDrained) && (seconds >= SoundSeconds() || paddedEnd > SoundSeconds());
    return picturesOver && soundOver;
}

bool MovieDecoder::HasEnded(double seconds) const { return seconds >= EndBound() || HasPlayedOut(seconds); }

std::vector<std::string> MovieDecoder::TakeNotices() { return std::exchange(m_Notices, {}); }

std::vector<std::int16_t> MovieDecoder::TakeSound(std::size_t maxSamples)
{
    std::size_t const count = std::min(maxSamples, m_Sound.size());
    std::vector<std::int16_t> taken(m_Sound.begin(), m_Sound.begin() + static_cast<std::ptrdiff_t>(count));
    m_Sound.erase(m_Sound.begin(), m_Sound.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
}

} // namespace App
