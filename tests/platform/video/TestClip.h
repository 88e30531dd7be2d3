/*
 * Encodes a clip frame by frame and muxes it into a file. WriteClip sets up the muxer and the
 * encoder, fills one reused frame with the grey for each index and hands it to Writer::Drain,
 * which moves finished packets into the file. A last drain without a frame empties the encoder
 * before the trailer is written. Writer owns the libav objects, so an exception at any step still
 * releases them.
 */
#pragma once
// Writes small WebM (VP8) clips whose pictures the tests know: every picture is one flat grey,
// chosen per frame, so a test can tell from a decoded pixel which frame it sees. Header-only,
// because the platform and the ui test programs both write clips.

#include <filesystem>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Kelvo3D::Platform::Testing {

// The clip lasts Frames / FramesPerSecond seconds, 3.0 by default. Grey must stay within 0 to 255,
// since its result ends up in one byte; the default runs from 10 to 10 + 6 × 29 = 184.
struct ClipShape {
    int Width = 70;  // not a multiple of 16 pixels, like the shipped video's 540
    int Height = 48;
    int Frames = 30;
    int FramesPerSecond = 10;
    int KeyFrameInterval = 5;
    std::function<int(int frame)> Grey = [](int frame) { return 10 + 6 * frame; };
};

namespace Detail {

inline void Check(int result, const char* what) {
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(std::string("test clip: ") + what + ": " + text);
    }
}

// Members may still be null when a step has failed, and the free functions accept that. Stream
// belongs to Format and is not freed separately.
struct Writer {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    AVStream* Stream = nullptr;
    ~Writer() {
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Codec);
        if (Format) {
            // The file handle hangs on the format context, so it is closed while that context
            // still exists.
            if (Format->pb) avio_closep(&Format->pb);
            avformat_free_context(Format);
        }
    }

    // One frame may yield no packet or several, so packets are taken until the encoder asks for
    // more input (EAGAIN) or is finished (EOF). A null frame starts the final flush.
    void Drain(AVFrame* frame) {
        Check(avcodec_send_frame(Codec, frame), "send frame");
        for (;;) {
            const int result = avcodec_receive_packet(Codec, Packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            Check(result, "receive packet");
            if (Packet->duration <= 0) Packet->duration = 1;  // one frame, in the codec time base
            // The muxer may replace the stream's time base when the header is written, so it is
            // read here for each packet. At 10 fps and a millisecond base, timestamp 3 becomes
            // 300.
            av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            Check(av_interleaved_write_frame(Format, Packet), "write packet");
        }
    }
};

}  // namespace Detail

// Throws std::runtime_error when the encoder or the muxer fails.
inline void WriteClip(const std::filesystem::path& path, const ClipShape& shape) {
    using Detail::Check;
    Detail::Writer w;
    const std::string file = path.string();
    Check(avformat_alloc_output_context2(&w.Format, nullptr, "webm", file.c_str()), "output");
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_VP8);
    if (!codec) throw std::runtime_error("test clip: no VP8 encoder");
    w.Stream = avformat_new_stream(w.Format, nullptr);
    w.Codec = avcodec_alloc_context3(codec);
    w.Frame = av_frame_alloc();
    w.Packet = av_packet_alloc();
    if (!w.Stream || !w.Codec || !w.Frame || !w.Packet) throw std::runtime_error("test clip: out of memory");
    w.Codec->width = shape.Width;
    w.Codec->height = shape.Height;
    w.Codec->pix_fmt = AV_PIX_FMT_YUV420P;
    w.Codec->time_base = AVRational{1, shape.FramesPerSecond};
    w.Codec->framerate = AVRational{shape.FramesPerSecond, 1};
    w.Codec->gop_size = shape.KeyFrameInterval;
    w.Codec->keyint_min = shape.KeyFrameInterval;
    w.Codec->bit_rate = 2'000'000;
    // A low quantiser ceiling keeps the coding loss small, so decoded greys stay close to the ones
    // asked for.
    w.Codec->qmin = 0;
    w.Codec->qmax = 4;
    w.Codec->thread_count = 1;
    // This flag has to be set before the encoder is opened, and the parameters are copied after
    // that, so that they include what opening has filled in.
    if (w.Format->oformat->flags & AVFMT_GLOBALHEADER) w.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(w.Codec, codec, nullptr), "open encoder");
    Check(avcodec_parameters_from_context(w.Stream->codecpar, w.Codec), "parameters");
    w.Stream->time_base = w.Codec->time_base;
    Check(avio_open(&w.Format->pb, file.c_str(), AVIO_FLAG_WRITE), "open file");
    Check(avformat_write_header(w.Format, nullptr), "header");

    w.Frame->format = AV_PIX_FMT_YUV420P;
    w.Frame->width = shape.Width;
    w.Frame->height = shape.Height;
    Check(av_frame_get_buffer(w.Frame, 0), "frame buffer");
    for (int i = 0; i < shape.Frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer, and overwriting
        // it would change a frame already sent.
        Check(av_frame_make_writable(w.Frame), "writable frame");
        // Full-range grey through the decoder's limited-range conversion comes back as itself.
        const int grey = shape.Grey(i);
        // Adding 127 rounds to the nearest step: grey 40 gives 16 + (8760 + 127) / 255 = 50, and
        // decoding turns (50 - 16) × 255 / 219 back into 40.
        const auto luma = static_cast<std::uint8_t>(16 + (grey * 219 + 127) / 255);
        for (int y = 0; y < shape.Height; ++y) std::memset(w.Frame->data[0] + y * w.Frame->linesize[0], luma, shape.Width);
        // Chroma 128 means no colour. The planes have half the size, rounded up so that odd
        // dimensions are covered.
        for (int plane = 1; plane <= 2; ++plane)
            for (int y = 0; y < (shape.Height + 1) / 2; ++y)
                std::memset(w.Frame->data[plane] + y * w.Frame->linesize[plane], 128, (shape.Width + 1) / 2);
        w.Frame->pts = i;
        w.Drain(w.Frame);
    }
    w.Drain(nullptr);
    Check(av_write_trailer(w.Format), "trailer");
}

}  // namespace Kelvo3D::Platform::Testing
