/*
 * Turns each PCM chunk into a frame the codec accepts, runs the codec, passes its packets through
 * a bitstream filter and gives the results to the sink, all within one Encode call. Init builds
 * the codec context, the resampler and one reusable frame, and ready_ opens Encode only when all
 * three exist. The methods ending in Locked expect mutex_ to be held, and the public ones take it.
 * The sink is kept apart from this set-up, so it survives Uninit and a new Init.
 */
#include "ua/recorder/ff_audio_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "ua/recorder/recorder_log.h"

#define FF_LOG(sev) RECORDER_LOG(sev, "FFAudioEncoder") << "[FFAudioCodec]: "

FFAudioEncoder::~FFAudioEncoder() {
  Uninit();
  FF_LOG(LS_INFO) << "~FFAudioEncoder successed!";
}

int32_t FFAudioEncoder::Init(const AudioEncoderConfig& config) {
  rtc::MutexLock hold(&mutex_);
  // Checked before the earlier set-up is released, so a refused codec leaves a working encoder as
  // it was.
  if (config.codec != kAudioCodecAac) return -1;
  UninitLocked();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) {
    FF_LOG(LS_ERROR) << "avcodec_find_encoder failed!";
    return -1;
  }
  context_ = avcodec_alloc_context3(codec);
  if (!context_) return -1;
  context_->codec_id = AV_CODEC_ID_AAC;
  context_->codec_type = AVMEDIA_TYPE_AUDIO;
  context_->bit_rate = config.bitrate;
  context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context_->sample_rate = config.sample_rate;
  av_channel_layout_default(&context_->ch_layout, config.channels);
  // A rate of zero or less must not become the denominator; the rate itself is left for
  // avcodec_open2 to judge.
  context_->time_base = AVRational{1, config.sample_rate > 0 ? config.sample_rate : 1};
  int ret = avcodec_open2(context_, codec, nullptr);
  if (ret < 0) {
    FF_LOG(LS_ERROR) << "avcodec_open2 failed! ret:" << ret;
    UninitLocked();
    return -1;
  }
  // Needs the opened context, whose layout and rate are the resampler's output side.
  const bool resampler_ok = ResamplerInitLocked(config.channels, config.sample_rate) == 0;
  frame_ = av_frame_alloc();
  if (!frame_) {
    UninitLocked();
    return -1;
  }
  // The codec sets frame_size when it is opened, so the frame can only be sized after
  // avcodec_open2.
  frame_->nb_samples = context_->frame_size;
  frame_->format = context_->sample_fmt;
  av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
  FF_LOG(LS_INFO) << "init para. bitrate = " << config.bitrate
                  << ", sampleRate = " << config.sample_rate << ", channel =" << config.channels
                  << ",frameSize = " << context_->frame_size;
  ret = av_frame_get_buffer(frame_, 1);
  if (ret < 0) {
    FF_LOG(LS_ERROR) << "av_frame_get_buffer failed! ret:" << ret;
    UninitLocked();
    return -1;
  }
  // Without a resampler there is nothing to convert with: Encode refuses.
  ready_ = resampler_ok;
  FF_LOG(LS_INFO) << "Init successed!";
  return 0;
}

int FFAudioEncoder::ResamplerInitLocked(int in_channels, int in_rate) {
  swr_free(&resampler_);
  AVChannelLayout in_layout;
  av_channel_layout_default(&in_layout, in_channels);
  // Interleaved 16-bit input becomes the planar float the AAC encoder takes. Init passes the
  // context's own rate and channel count as input, so only the sample format changes and the
  // sample count stays the same.
  const int ret = swr_alloc_set_opts2(&resampler_, &context_->ch_layout, AV_SAMPLE_FMT_FLTP,
                                      context_->sample_rate, &in_layout, AV_SAMPLE_FMT_S16, in_rate,
                                      0, nullptr);
  if (ret < 0 || !resampler_) {
    FF_LOG(LS_ERROR) << "swr_alloc failed!";
    swr_free(&resampler_);
    return -1;
  }
  const char* outcome = swr_init(resampler_) < 0 ? "swr_init failed!" : "resampler_init success!";
  FF_LOG(LS_INFO) << outcome << ", inChannels :" << in_channels << ", inSampleRate :" << in_rate
                  << ", outChannels:" << context_->ch_layout.nb_channels
                  << ", outSampleRate:" << context_->sample_rate;
  if (!swr_is_initialized(resampler_)) {
    swr_free(&resampler_);
    return -1;
  }
  return 0;
}

int32_t FFAudioEncoder::Encode(const uint8_t* pcm, size_t length, const AudioPcmFormat& /*format*/,
                               int64_t timestamp) {
  rtc::MutexLock hold(&mutex_);
  if (!ready_ || !pcm) return -1;
  // The frame holds one AAC frame of samples: a longer chunk would be
  // converted past its end, a shorter one leaves stale samples in it.
  const int channels = context_->ch_layout.nb_channels;
  const int samples = context_->frame_size;
  // For one channel this is 1024 * 2 * 1 = 2048 bytes.
  if (length != static_cast<size_t>(samples) * 2 * channels) return -1;
  // The codec may still hold a reference to the buffers of the previous frame; this gives the
  // frame buffers of its own before they are overwritten.
  if (av_frame_make_writable(frame_) < 0) return -1;
  frame_->pts = timestamp;
  // Interleaved PCM is a single plane, whatever the channel count.
  const uint8_t* in[1] = {pcm};
  if (swr_convert(resampler_, frame_->data, samples, in, samples) < 0) return -1;

  AVBSFContext* filter = nullptr;
  int ret = av_bsf_alloc(av_bsf_get_by_name("aac_adtstoasc"), &filter);
  if (ret < 0) {
    FF_LOG(LS_ERROR) << "av_bsf_alloc failed! ret:" << ret;
    return ret;
  }
  AVCodecParameters* params = avcodec_parameters_alloc();
  // Each step of this chain runs only if the one before it succeeded, and ret keeps the first
  // error. The frees below it are reached on every path and accept a null params.
  ret = params ? avcodec_parameters_from_context(params, context_) : AVERROR(ENOMEM);
  if (ret < 0) {
    FF_LOG(LS_ERROR) << "avcodec_parameters_from_context failed! ret:" << ret;
  } else if ((ret = avcodec_parameters_copy(filter->par_in, params)) < 0) {
    FF_LOG(LS_ERROR) << "avcodec_parameters_copy failed! ret:" << ret;
  } else if ((ret = av_bsf_init(filter)) < 0) {
    // FFmpeg refuses packets on a filter that was not initialised.
    FF_LOG(LS_ERROR) << "av_bsf_init failed! ret:" << ret;
  } else if (avcodec_send_frame(context_, frame_) >= 0) {
    DrainLocked(filter);
  }
  avcodec_parameters_free(&params);
  av_bsf_free(&filter);
  return ret < 0 ? ret : 0;
}

void FFAudioEncoder::DrainLocked(AVBSFContext* filter) {
  AVPacket* packet = av_packet_alloc();
  if (!packet) return;
  for (;;) {
    const int ret = avcodec_receive_packet(context_, packet);
    // AVERROR(EAGAIN) is the normal end of the loop: the codec wants more input before it can give
    // another packet.
    if (ret == AVERROR_EOF) FF_LOG(LS_ERROR) << "avcodec_receive_packet failed! ret:" << ret;
    if (ret < 0) break;
    if (av_bsf_send_packet(filter, packet) < 0) {
      FF_LOG(LS_ERROR) << "av_bsf_send_packet failed!";
      // A packet the filter refused still belongs to this loop and must be released before it is
      // reused.
      av_packet_unref(packet);
      continue;
    }
    // After a successful send the filter owns the data and packet is blank, so the same packet can
    // receive the output.
    while (av_bsf_receive_packet(filter, packet) == 0) {
      if (sink_)
        sink_->OnEncodedAudio(packet->data, static_cast<size_t>(packet->size), packet->pts);
      av_packet_unref(packet);
    }
  }
  av_packet_free(&packet);
}

int32_t FFAudioEncoder::RegisterEncodedCallback(EncodedAudioSink* sink) {
  if (!sink) return -1;
  rtc::MutexLock hold(&mutex_);
  sink_ = sink;
  return 0;
}

int32_t FFAudioEncoder::DeregisterEncodedCallback() {
  rtc::MutexLock hold(&mutex_);
  sink_ = nullptr;
  return 0;
}

int32_t FFAudioEncoder::Uninit() {
  rtc::MutexLock hold(&mutex_);
  swr_free(&resampler_);
  FF_LOG(LS_INFO) << "resampler_destroy success";
  UninitLocked();
  FF_LOG(LS_INFO) << "Uninit success!";
  return 0;
}

void FFAudioEncoder::UninitLocked() {
  // Cleared with the resources so that Encode refuses from here on. The FFmpeg free calls reset
  // the pointers to null, which makes a repeated call harmless, as when Uninit is followed by the
  // destructor.
  ready_ = false;
  swr_free(&resampler_);
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
}
