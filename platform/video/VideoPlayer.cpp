#include "platform/video/VideoPlayer.h"

// How: libavformat demuxes (WebM only, file protocol only), libavcodec decodes on the frame
// thread with one thread, libswscale converts the picture due at the playback position to RGBA.
// One decoded picture is held back ("pending") so that a tick knows whether the next picture is
// due yet; only the last picture due in a tick is converted, the ones it skips are not.
//
// Every FFmpeg result is checked; a failure ends up in Fail(), which closes the file.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Host.h"

namespace Kelvo3D::Platform {
namespace {

// Demuxed packets one picture may take, counting other streams' packets too: a file that never
// yields a picture fails instead of keeping a tick busy.
constexpr int MAX_PACKETS_PER_PICTURE = 512;
constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 30.0;
constexpr std::size_t SCALER_PADDING = 128;  // bytes past a row the converter may write

struct ResolverState {
    VideoPlayer::UrlResolver Resolver;
};

ResolverState& Resolvers() { return Host::Current().State<ResolverState>(); }

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) std::snprintf(text, sizeof text, "error %d", code);
    return text;
}

// FFmpeg's own complaints reach our log instead of stderr, errors only.
void HandleAvLog(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512] = {};
    int prefix = 1;
    if (av_log_format_line2(context, level, format, args, line, sizeof line, &prefix) < 0) return;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) Log::Warning("video player: ffmpeg: " + text);
}

void InstallAvLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(HandleAvLog);
    });
}

bool IsAllowedCodec(AVCodecID id) {
    return id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9 || id == AV_CODEC_ID_AV1;
}

bool HasControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

struct VideoPlayer::Decoder {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    SwsContext* Scaler = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Pending = nullptr;  // decoded, not yet due
    AVFrame* Due = nullptr;      // the last picture found due in this tick
    bool HasPending = false;
    bool HasDue = false;
    bool Ended = false;     // the decoder gave its last picture
    bool Draining = false;  // end of file reached, the decoder is emptying
    bool CatchingUp = false;
    int Stream = -1;
    AVRational TimeBase{1, 1000};
    std::int64_t StartTs = 0;
    double Duration = 0.0;
    double FrameSeconds = DEFAULT_FRAME_SECONDS;
    double LastPts = -1.0;
    std::vector<std::uint8_t> Scratch;  // the converter's output, kept between pictures

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() {
        sws_freeContext(Scaler);
        av_frame_free(&Pending);
        av_frame_free(&Due);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        avformat_close_input(&Format);
    }

    double Seconds(std::int64_t ts) const {
        return static_cast<double>(ts - StartTs) * av_q2d(TimeBase);
    }

    // Opens the file; an empty string on success, else what went wrong.
    std::string Open(const std::filesystem::path& path) {
        Packet = av_packet_alloc();
        Pending = av_frame_alloc();
        Due = av_frame_alloc();
        if (!Packet || !Pending || !Due) return "out of memory";

        AVDictionary* options = nullptr;
        // A path is never read as a protocol or a playlist ("concat:…", "http:…"), and only the
        // container our videos come in is probed.
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        av_dict_set(&options, "format_whitelist", "matroska", 0);
        const std::string url = "file:" + path.string();
        const AVInputFormat* matroska = av_find_input_format("matroska");
        int result = avformat_open_input(&Format, url.c_str(), matroska, &options);
        av_dict_free(&options);
        if (result < 0) return "cannot open " + path.string() + ": " + AvError(result);

        const AVCodec* codec = nullptr;
        result = av_find_best_stream(Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (result < 0) return path.string() + " has no video we can decode: " + AvError(result);
        Stream = result;
        AVStream* stream = Format->streams[Stream];
        if (!IsAllowedCodec(stream->codecpar->codec_id) || !codec)
            return path.string() + ": video codec '" + avcodec_get_name(stream->codecpar->codec_id) +
                   "' is not played";
        const int width = stream->codecpar->width;
        const int height = stream->codecpar->height;
        if (width <= 0 || height <= 0 || width > MAX_DIMENSION || height > MAX_DIMENSION)
            return path.string() + ": picture size " + std::to_string(width) + "x" + std::to_string(height) +
                   " is outside 1.." + std::to_string(MAX_DIMENSION);

        TimeBase = stream->time_base;
        if (TimeBase.num <= 0 || TimeBase.den <= 0) return path.string() + ": invalid time base";
        StartTs = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            Duration = static_cast<double>(stream->duration) * av_q2d(TimeBase);
        else if (Format->duration != AV_NOPTS_VALUE && Format->duration > 0)
            Duration = static_cast<double>(Format->duration) / AV_TIME_BASE;
        if (!std::isfinite(Duration) || Duration < 0.0) Duration = 0.0;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            const double seconds = av_q2d(av_inv_q(rate));
            if (seconds > 0.001 && seconds < 10.0) FrameSeconds = seconds;
        }

        Codec = avcodec_alloc_context3(codec);
        if (!Codec) return "out of memory";
        result = avcodec_parameters_to_context(Codec, stream->codecpar);
        if (result < 0) return path.string() + ": " + AvError(result);
        Codec->thread_count = 1;
        Codec->max_pixels = static_cast<std::int64_t>(MAX_DIMENSION) * MAX_DIMENSION;
        Codec->pkt_timebase = TimeBase;
        result = avcodec_open2(Codec, codec, nullptr);
        if (result < 0) return path.string() + ": cannot start the " + codec->name + " decoder: " + AvError(result);
        return {};
    }

    enum class Step { Picture, End, Failed };

    // Decodes the next picture into Pending.
    Step DecodeNext(std::string& error) {
        for (int packets = 0;;) {
            int result = avcodec_receive_frame(Codec, Pending);
            if (result == 0) {
                if (Pending->width <= 0 || Pending->height <= 0 || Pending->width > MAX_DIMENSION ||
                    Pending->height > MAX_DIMENSION || Pending->format < 0) {
                    error = "a picture of " + std::to_string(Pending->width) + "x" + std::to_string(Pending->height) +
                            " is outside 1.." + std::to_string(MAX_DIMENSION);
                    av_frame_unref(Pending);
                    return Step::Failed;
                }
                HasPending = true;
                return Step::Picture;
            }
            if (result == AVERROR_EOF) {
                Ended = true;
                return Step::End;
            }
            if (result != AVERROR(EAGAIN)) {
                error = "decoding failed: " + AvError(result);
                return Step::Failed;
            }
            if (Draining) {  // the decoder wants input after it was told there is none
                Ended = true;
                return Step::End;
            }
            if (++packets > MAX_PACKETS_PER_PICTURE) {
                error = "no picture in " + std::to_string(MAX_PACKETS_PER_PICTURE) + " packets";
                return Step::Failed;
            }
            result = av_read_frame(Format, Packet);
            if (result == AVERROR_EOF) {
                Draining = true;
                result = avcodec_send_packet(Codec, nullptr);
                if (result < 0 && result != AVERROR_EOF) {
                    error = "decoding failed: " + AvError(result);
                    return Step::Failed;
                }
                continue;
            }
            if (result < 0) {
                error = "reading failed: " + AvError(result);
                return Step::Failed;
            }
            if (Packet->stream_index != Stream) {
                av_packet_unref(Packet);
                continue;
            }
            result = avcodec_send_packet(Codec, Packet);
            av_packet_unref(Packet);
            if (result < 0 && result != AVERROR(EAGAIN)) {
                error = "decoding failed: " + AvError(result);
                return Step::Failed;
            }
        }
    }

    double PtsOf(const AVFrame& frame) {
        const std::int64_t ts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
        double seconds = ts != AV_NOPTS_VALUE ? Seconds(ts) : LastPts + FrameSeconds;
        if (!std::isfinite(seconds)) seconds = LastPts + FrameSeconds;
        return seconds;
    }

    // Back to the key frame at or before `seconds`; pictures decoded from there until the
    // position are skipped by the caller.
    std::string SeekTo(double seconds) {
        const std::int64_t target =
            av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, TimeBase) + StartTs;
        const int result = av_seek_frame(Format, Stream, target, AVSEEK_FLAG_BACKWARD);
        if (result < 0) return "seeking to " + std::to_string(seconds) + " s failed: " + AvError(result);
        avcodec_flush_buffers(Codec);
        av_frame_unref(Pending);
        av_frame_unref(Due);
        HasPending = HasDue = false;
        Ended = Draining = false;
        return {};
    }

    // RGBA pixels of Due, rows top to bottom.
    bool Convert(std::vector<std::uint8_t>& rgba, int& width, int& height, std::string& error) {
        width = Due->width;
        height = Due->height;
        Scaler = sws_getCachedContext(Scaler, width, height, static_cast<AVPixelFormat>(Due->format), width, height,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!Scaler) {
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(Due->format));
            error = std::string("cannot convert pictures of format ") + (name ? name : "unknown");
            return false;
        }
        // swscale's vector code writes whole blocks of pixels, past the end of a row whose width
        // is not a multiple of the block: it writes into a scratch image with aligned, padded
        // rows, copied row by row into the tight RGBA the texture takes.
        const std::size_t row = static_cast<std::size_t>(width) * 4u;
        const std::size_t stride = (row + SCALER_PADDING + 63u) & ~std::size_t{63};
        Scratch.resize(stride * static_cast<std::size_t>(height) + SCALER_PADDING);
        std::uint8_t* planes[4] = {Scratch.data(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(stride), 0, 0, 0};
        const int rows = sws_scale(Scaler, Due->data, Due->linesize, 0, height, planes, strides);
        if (rows != height) {
            error = "picture conversion failed";
            return false;
        }
        rgba.resize(row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(rgba.data() + row * static_cast<std::size_t>(y), Scratch.data() + stride * static_cast<std::size_t>(y), row);
        return true;
    }
};

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::SetUrlResolver(UrlResolver resolver) { Resolvers().Resolver = std::move(resolver); }

std::optional<std::filesystem::path> VideoPlayer::ResolveUrl(std::string_view url) {
    if (const UrlResolver& resolver = Resolvers().Resolver) return resolver(url);
    if (url.empty() || HasControlCharacters(url)) return std::nullopt;
    constexpr std::string_view FILE_SCHEME = "file://";
    if (url.substr(0, FILE_SCHEME.size()) == FILE_SCHEME) {
        std::filesystem::path path(url.substr(FILE_SCHEME.size()));
        if (!path.is_absolute()) return std::nullopt;
        return path;
    }
    if (url.find("://") != std::string_view::npos) return std::nullopt;
    return std::filesystem::path(url);
}

void VideoPlayer::Prepare() {
    InstallAvLog();
    _decoder.reset();
    _playing = false;
    _error.clear();
    _time = 0.0;
    _shownPts = -1.0;
    _preparedUrl = Url;

    const std::optional<std::filesystem::path> path = ResolveUrl(Url);
    if (!path) {
        Fail("'" + Url + "' names no video we can play");
        return;
    }
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(*path, ignored)) {
        Fail(path->string() + " is not a video file");
        return;
    }
    auto decoder = std::make_unique<Decoder>();
    if (std::string error = decoder->Open(*path); !error.empty()) {
        Fail(error);
        return;
    }
    _decoder = std::move(decoder);
    // A new file gets a new texture: a picture of another size never lands in the old one.
    _frame.reset();
    Advance(0.0);
    if (!_decoder) return;  // failed while decoding the first picture
    if (!_frame && _decoder->HasPending) {
        // The first picture is stamped later than zero: show it from the start.
        av_frame_move_ref(_decoder->Due, _decoder->Pending);
        _decoder->HasPending = false;
        _decoder->HasDue = true;
        if (!ShowDue()) return;
    }
    if (!_frame) {
        Fail(path->string() + " holds no picture");
        return;
    }
    OnPrepared.Raise();
}

bool VideoPlayer::IsPrepared() const { return _decoder != nullptr; }

void VideoPlayer::Play() {
    if (!_decoder || _preparedUrl != Url) {
        Prepare();
        if (!_decoder) return;
    }
    if (StartFromSecond) {
        StartAt(StartSecond);
    } else if (_decoder->Ended && !_decoder->HasPending) {
        StartAt(0.0);
    }
    if (!_decoder) return;
    _playing = true;
    _lastRealtime = Host::Current().RealtimeSinceStartup();
}

void VideoPlayer::Pause() { _playing = false; }

void VideoPlayer::Stop() {
    _playing = false;
    if (_decoder) StartAt(0.0);
}

bool VideoPlayer::IsPlaying() const { return _playing; }

double VideoPlayer::Time() const { return _time; }

double VideoPlayer::Length() const { return _decoder ? _decoder->Duration : 0.0; }

std::shared_ptr<Texture> VideoPlayer::Frame() const { return _frame; }

std::string VideoPlayer::Error() const { return _error; }

void VideoPlayer::OnEnable() {
    // The time spent hidden is not played.
    if (Host* host = Host::TryCurrent()) _lastRealtime = host->RealtimeSinceStartup();
}

void VideoPlayer::OnUpdate() {
    if (!_playing || !_decoder) return;
    const double now = Host::Current().RealtimeSinceStartup();
    const double elapsed = std::max(0.0, now - _lastRealtime);
    _lastRealtime = now;
    Advance(elapsed);
}

void VideoPlayer::OnDestroy() {
    _playing = false;
    _decoder.reset();
}

void VideoPlayer::Fail(const std::string& message) {
    _decoder.reset();
    _playing = false;
    _error = message;
    Log::Warning("video player: " + message);
    OnError.Raise(_error);
}

void VideoPlayer::StartAt(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    if (_decoder->Duration > 0.0) seconds = std::min(seconds, _decoder->Duration);
    if (std::string error = _decoder->SeekTo(seconds); !error.empty()) {
        Fail(error);
        return;
    }
    _time = seconds;
    _shownPts = -1.0;
    _decoder->CatchingUp = true;
    Advance(0.0);
}

void VideoPlayer::Advance(double seconds) {
    Decoder& decoder = *_decoder;
    _time += seconds;
    // Pictures due at _time: everything up to half a frame ahead, so that a clock landing a
    // hair before a picture's time still shows it.
    const double dueBy = _time + decoder.FrameSeconds * 0.5;
    int decoded = 0;
    bool exhausted = false;
    std::string error;
    for (;;) {
        if (!decoder.HasPending) {
            if (decoded >= MAX_FRAMES_PER_TICK) {
                exhausted = true;
                break;
            }
            const Decoder::Step step = decoder.DecodeNext(error);
            if (step == Decoder::Step::Failed) {
                Fail(error);
                return;
            }
            if (step == Decoder::Step::End) break;
            ++decoded;
        }
        if (decoder.PtsOf(*decoder.Pending) > dueBy) break;
        decoder.LastPts = decoder.PtsOf(*decoder.Pending);
        av_frame_unref(decoder.Due);
        av_frame_move_ref(decoder.Due, decoder.Pending);
        decoder.HasDue = true;
        decoder.HasPending = false;
    }

    if (!exhausted) {
        decoder.CatchingUp = false;
    } else if (!decoder.CatchingUp && decoder.LastPts < _time - SEEK_BEHIND_SECONDS) {
        // Decoding cannot keep up (a slow machine, a long stall): jump rather than crawl, and
        // do not convert a picture that is already stale.
        StartAt(_time);
        return;
    }
    if (decoder.HasDue && !ShowDue()) return;

    if (decoder.Ended && !decoder.HasPending) {
        const double end = std::max(decoder.Duration, decoder.LastPts + decoder.FrameSeconds);
        if (_time >= end) {
            _time = end;
            if (_playing) {
                _playing = false;
                OnFinished.Raise();
            }
        }
    }
}

bool VideoPlayer::ShowDue() {
    Decoder& decoder = *_decoder;
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    std::string error;
    if (!decoder.Convert(rgba, width, height, error)) {
        Fail(error);
        return false;
    }
    if (_frame)
        _frame->SetPixels(width, height, std::move(rgba));
    else
        _frame = std::make_shared<Texture>(width, height, std::move(rgba), "video");
    _shownPts = decoder.PtsOf(*decoder.Due);
    av_frame_unref(decoder.Due);
    decoder.HasDue = false;
    return true;
}

}  // namespace Kelvo3D::Platform
