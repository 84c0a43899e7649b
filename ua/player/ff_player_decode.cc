// Stream components, decoders and the decode threads "FFP_ADT", "FFP_VDT".
#include <cmath>

#include "ua/player/kivrtc_ff_player.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace {

// In seconds. A frame this far or further from the master clock is not dropped as late by
// GetVideoFrame.
constexpr double kEarlyDropMaxDiff = 10.0;

// Takes over `codec`, which DecoderDestroy frees. A packet_serial of -1 matches no queue serial,
// so DecodeFrame fetches a packet before it asks the codec for a frame; finished 0 means that no
// serial has ended, as started queues count from 1.
void DecoderInit(Decoder* d, AVCodecContext* codec, PacketQueue* queue) {
  RTC_LOG(LS_INFO) << "FFPlayer::decoder_init() decoder = " << d;
  d->pending = av_packet_alloc();
  d->packet = av_packet_alloc();
  d->queue = queue;
  d->codec = codec;
  d->packet_serial = -1;
  d->finished = 0;
  d->packet_pending = false;
  d->start_pts = AV_NOPTS_VALUE;
  d->start_pts_tb = AVRational{0, 1};
  d->next_pts = AV_NOPTS_VALUE;
  d->next_pts_tb = AVRational{0, 1};
  d->last_packet_empty = false;
}

// The order matters. Closing the packet queue makes a blocked Get return -1, but wakes only that
// queue's waiters, so the frame queue is signalled as well; without both, the join could wait
// forever. The packets are released once the thread is gone.
void DecoderAbort(Decoder* d, FrameQueue* fq) {
  RTC_LOG(LS_INFO) << "FFPlayer::decoder_abort() decoder = " << d;
  d->queue->Abort();
  fq->Signal();
  if (d->thread.joinable())
    d->thread.join();
  d->queue->Flush();
}

// Call it after DecoderAbort: until the join, the decode thread uses these packets and the codec.
void DecoderDestroy(Decoder* d) {
  RTC_LOG(LS_INFO) << "FFPlayer::decoder_destroy() decoder = " << d;
  av_packet_free(&d->pending);
  av_packet_free(&d->packet);
  avcodec_free_context(&d->codec);
}

}  // namespace

#define OPEN_LOG "FFPlayer stream_component_open() "

// Opens a decoder for the stream and starts its thread. Until DecoderInit takes it, `avctx`
// belongs to this function and the fail path frees it. Returns a negative value on failure;
// subtitle and other stream types that get as far as the switch return success without a decoder.
int FFPlayer::StreamComponentOpen(VideoState* is, int stream_index) {
  AVFormatContext* ic = is->ic;
  RTC_LOG(LS_INFO) << OPEN_LOG "stream_index = " << stream_index;
  if (stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) {
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR stream_index = " << stream_index
                      << " ic->nb_streams = " << ic->nb_streams;
    return -1;
  }
  AVStream* st = ic->streams[stream_index];
  AVCodecContext* avctx = avcodec_alloc_context3(nullptr);
  if (!avctx) {
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR avcodec_alloc_context3";
    return AVERROR(ENOMEM);
  }
  AVDictionary* opts = nullptr;
  int ret = avcodec_parameters_to_context(avctx, st->codecpar);
  // Declared before the first goto, because a jump to `fail` may not cross an initialisation.
  const AVCodec* codec = nullptr;
  if (ret < 0) {
    av_strerror(ret, error_text_, sizeof(error_text_));
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR avcodec_parameters_to_context ret = " << ret
                      << " error msg = " << error_text_;
    goto fail;
  }
  // DecodeFrame rescales audio timestamps from this time base.
  avctx->pkt_timebase = st->time_base;
  codec = avcodec_find_decoder(avctx->codec_id);
  if (!codec) {
    av_log(nullptr, AV_LOG_WARNING, "No codec could be found with id %d\n", avctx->codec_id);
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR No codec could be found with id = " << avctx->codec_id;
    ret = AVERROR(EINVAL);
    goto fail;
  }
  RTC_LOG(LS_INFO) << OPEN_LOG "codec->name = " << codec->name;
  RTC_LOG(LS_INFO) << OPEN_LOG "codec->long_name = " << (codec->long_name ? codec->long_name : "");
  RTC_LOG(LS_INFO) << OPEN_LOG "codec->id = " << codec->id;
  avctx->codec_id = codec->id;
  avctx->lowres = 0;
  // FFmpeg 5 frames are always reference-counted: it has no
  // "refcounted_frames" option, which would stay unconsumed.
  av_dict_copy(&opts, codec_opts_, 0);
  // A thread count given in the player's options wins over the automatic one.
  if (!av_dict_get(opts, "threads", nullptr, 0))
    av_dict_set(&opts, "threads", "auto", 0);
  // Recognised options are taken out of `opts`. It is a copy, so codec_opts_ stays whole for the
  // next stream.
  if ((ret = avcodec_open2(avctx, codec, &opts)) < 0) {
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR avcodec_open2 ret = " << ret;
    goto fail;
  }
  // Whatever is left was not consumed by the codec, and one such option fails the whole open.
  if (const AVDictionaryEntry* t = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
    av_log(nullptr, AV_LOG_ERROR, "Option %s not found.\n", t->key);
    RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR Option not found = " << t->key;
    ret = AVERROR_OPTION_NOT_FOUND;
    goto fail;
  }
  // DecodeFrame reads eof together with an empty packet as the end of the stream, so an old value
  // must not reach the new decoder.
  is->eof = false;
  // Undoes the AVDISCARD_ALL that StreamComponentClose sets, so the demuxer delivers this stream
  // again.
  st->discard = AVDISCARD_DEFAULT;
  switch (avctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      char layout[64] = {};
      av_channel_layout_describe(&avctx->ch_layout, layout, sizeof(layout));
      RTC_LOG(LS_INFO) << OPEN_LOG "audio sample_rate = " << avctx->sample_rate;
      RTC_LOG(LS_INFO) << OPEN_LOG "audio nb_channels = " << avctx->ch_layout.nb_channels;
      RTC_LOG(LS_INFO) << OPEN_LOG "audio channel_layout = " << layout;
      is->audio_st = st;
      is->audio_stream = stream_index;
      RTC_LOG(LS_INFO) << OPEN_LOG "audio decoder init";
      DecoderInit(&is->auddec, avctx, &is->audioq);
      // A format that can seek in none of FFmpeg's ways restarts its audio
      // at the stream's start time after a flush.
      constexpr int kNoSeek = AVFMT_NOBINSEARCH | AVFMT_NOGENSEARCH | AVFMT_NO_BYTE_SEEK;
      if ((ic->iformat->flags & kNoSeek) == kNoSeek && !ic->iformat->read_seek) {
        // Set after DecoderInit, which resets it, and before the thread starts, which copies it to
        // next_pts at each flush packet.
        is->auddec.start_pts = st->start_time;
        is->auddec.start_pts_tb = st->time_base;
      }
      RTC_LOG(LS_INFO) << OPEN_LOG "audio decoder start";
      // Must precede the thread: on a closed queue DecodeFrame returns -1 and the thread would end
      // at once.
      is->audioq.Start();
      RTC_LOG(LS_INFO) << "FFPlayer audio_decode_thread() decoder = " << &is->auddec;
      is->auddec.thread = std::thread([this, is] { AudioDecodeThread(is); });
      break;
    }
    case AVMEDIA_TYPE_VIDEO:
      // Set before the thread starts, because VideoDecodeThread reads the stream's time base and
      // frame rate straight away.
      is->video_st = st;
      is->video_is_attached_pic = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
      is->video_stream = stream_index;
      RTC_LOG(LS_INFO) << OPEN_LOG "video decoder init";
      DecoderInit(&is->viddec, avctx, &is->videoq);
      RTC_LOG(LS_INFO) << OPEN_LOG "video decoder start";
      is->videoq.Start();
      RTC_LOG(LS_INFO) << "FFPlayer video_decode_thread() decoder = " << &is->viddec;
      is->viddec.thread = std::thread([this, is] { VideoDecodeThread(is); });
      is->queue_attachments_request = true;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      // Subtitles are recognised, not decoded: their queue stays closed.
      is->subtitle_st = st;
      is->subtitle_stream = stream_index;
      // No decoder takes the context over here, so it is released at once.
      avcodec_free_context(&avctx);
      break;
    default:
      avcodec_free_context(&avctx);
      break;
  }
  av_dict_free(&opts);
  RTC_LOG(LS_INFO) << OPEN_LOG "ret = " << ret;
  return ret;

fail:
  RTC_LOG(LS_ERROR) << OPEN_LOG "ERROR fail";
  avcodec_free_context(&avctx);
  av_dict_free(&opts);
  RTC_LOG(LS_INFO) << OPEN_LOG "ret = " << ret;
  return ret;
}

#undef OPEN_LOG

// For audio and video the component must have been opened, since DecoderAbort works through the
// queue pointer that DecoderInit stores. An index out of range, such as the -1 of a closed stream,
// is logged and ignored.
void FFPlayer::StreamComponentClose(VideoState* is, int stream_index) {
  AVFormatContext* ic = is->ic;
  RTC_LOG(LS_INFO) << "FFPlayer::stream_component_close() is = " << is
                   << " stream_index = " << stream_index;
  if (!ic || stream_index < 0 || stream_index >= static_cast<int>(ic->nb_streams)) {
    RTC_LOG(LS_ERROR) << "FFPlayer::stream_component_close() stream_index";
    return;
  }
  AVCodecParameters* par = ic->streams[stream_index]->codecpar;
  switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      RTC_LOG(LS_INFO) << "FFPlayer::stream_component_close() codec_type = AVMEDIA_TYPE_VIDEO";
      DecoderAbort(&is->viddec, &is->pictq);
      DecoderDestroy(&is->viddec);
      // Cleared only after DecoderAbort has joined the thread, which uses video_st while it runs.
      is->video_stream = -1;
      is->video_st = nullptr;
      break;
    case AVMEDIA_TYPE_AUDIO:
      RTC_LOG(LS_INFO) << "FFPlayer::stream_component_close() codec_type = AVMEDIA_TYPE_AUDIO";
      DecoderAbort(&is->auddec, &is->sampq);
      DecoderDestroy(&is->auddec);
      is->audio_stream = -1;
      is->audio_st = nullptr;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      RTC_LOG(LS_INFO) << "FFPlayer::stream_component_close() codec_type = AVMEDIA_TYPE_SUBTITLE";
      is->subtitle_stream = -1;
      is->subtitle_st = nullptr;
      break;
    default:
      break;
  }
  ic->streams[stream_index]->discard = AVDISCARD_ALL;
}

// Tries without blocking first, so that an empty queue can be noticed and buffering started before
// the wait. Packets of a finished serial are dropped: with finished at 2, those of serial 2 go and
// the flush packet that opens serial 3 is returned.
int FFPlayer::GetPacketBuffering(Decoder* d, AVPacket* packet, int* serial) {
  while (true) {
    int ret = d->queue->Get(packet, false, serial);
    if (ret == 0) {
      // After the end of a stream an empty queue is expected and is no reason to buffer.
      if (d->finished == 0)
        StartBuffering();
      ret = d->queue->Get(packet, true, serial);
    }
    if (ret < 0)
      return -1;
    if (*serial != d->finished)
      return ret;
    av_packet_unref(packet);
  }
}

// Returns 1 with a frame, 0 when the current serial has ended and -1 when the queue is closed. It
// takes frames from the codec until that answers EAGAIN, then feeds it one packet and starts
// again. `own_pts` is written for video only, so the audio thread may pass null.
int FFPlayer::DecodeFrame(VideoState* is, Decoder* d, AVFrame* frame, int64_t* own_pts) {
  const bool video = d->codec->codec_type == AVMEDIA_TYPE_VIDEO;
  AVPacket* pkt = d->packet;
  while (true) {
    // When the queue has moved to a newer serial, the codec's remaining frames are from before the
    // flush, so they are not fetched; the flush packet below clears them.
    if (d->queue->serial() == d->packet_serial) {
      int ret;
      do {
        if (d->queue->aborted()) {
          RTC_LOG(LS_INFO) << "FFPlayer::decoder_decode_frame() d->queue->abort_request = true";
          return -1;
        }
        ret = avcodec_receive_frame(d->codec, frame);
        if (ret >= 0) {
          if (video) {
            *own_pts = frame->pts;
            // The caller gets both stamps: the frame's own in `own_pts` and FFmpeg's best guess
            // here.
            frame->pts = frame->best_effort_timestamp;
          } else {
            // Audio time is counted in samples. At 44,100 Hz a frame with pts 44,100 and 1,024
            // samples sets next_pts to 45,124, which the next frame takes if it has no stamp.
            AVRational tb{1, frame->sample_rate};
            if (frame->pts != AV_NOPTS_VALUE)
              frame->pts = av_rescale_q(frame->pts, d->codec->pkt_timebase, tb);
            else if (d->next_pts != AV_NOPTS_VALUE)
              frame->pts = av_rescale_q(d->next_pts, d->next_pts_tb, tb);
            if (frame->pts != AV_NOPTS_VALUE) {
              d->next_pts = frame->pts + frame->nb_samples;
              d->next_pts_tb = tb;
            }
          }
          return 1;
        }
        // The codec is drained. Recording the serial makes GetPacketBuffering skip its leftovers,
        // and the flush lets the codec accept packets again.
        if (ret == AVERROR_EOF) {
          d->finished = d->packet_serial;
          avcodec_flush_buffers(d->codec);
          RTC_LOG(LS_INFO) << (video ? "FFPlayer::decoder_decode_frame() video decode finished with AVERROR_EOF"
                                     : "FFPlayer::decoder_decode_frame() audio decode finished with AVERROR_EOF");
          return 0;
        }
      } while (ret != AVERROR(EAGAIN));
    }
    do {
      // Wakes the read thread, so that it can refill the queue before this thread waits for a
      // packet.
      if (d->queue->packets() == 0)
        is->continue_read_thread.notify_all();
      // A packet the codec refused earlier goes first, still under the current packet_serial; if a
      // flush has come since, the serial check below drops it.
      if (d->packet_pending) {
        av_packet_move_ref(pkt, d->pending);
        d->packet_pending = false;
      } else {
        // The codec wants more input after an empty packet and the reader is at the end of the
        // file, so nothing else will come; waiting for a packet here would block.
        if (is->eof && d->last_packet_empty && d->finished != d->packet_serial) {
          d->finished = d->packet_serial;
          avcodec_flush_buffers(d->codec);
          RTC_LOG(LS_INFO) << (video ? "FFPlayer::decoder_decode_frame() video decode finished"
                                     : "FFPlayer::decoder_decode_frame() audio decode finished");
          return 0;
        }
        if (GetPacketBuffering(d, pkt, &d->packet_serial) < 0) {
          RTC_LOG(LS_INFO) << "FFPlayer::decoder_decode_frame() ret = -1";
          return -1;
        }
        // Noted while a flush packet still has its marker, so a flush does not count as empty.
        d->last_packet_empty = pkt->data == nullptr;
        if (d->last_packet_empty)
          RTC_LOG(LS_VERBOSE) << "FFPlayer::decoder_decode_frame() pkt->data == NULL";
      }
      // Packets from before the newest flush are dropped undecoded: with the queue at serial 3,
      // everything of serial 2 is skipped, its flush packet included.
      if (d->queue->serial() == d->packet_serial)
        break;
      av_packet_unref(pkt);
    } while (true);
    if (d->queue->IsFlush(pkt)) {
      avcodec_flush_buffers(d->codec);
      // Makes an ended decoder live again: packets are no longer skipped, and an empty queue
      // starts buffering.
      d->finished = 0;
      d->next_pts = d->start_pts;
      d->next_pts_tb = d->start_pts_tb;
      // The marker is not a buffer of this packet, so it is removed before the unref below.
      pkt->data = nullptr;
      RTC_LOG(LS_INFO) << "FFPlayer::decoder_decode_frame() decoding flush packet";
    } else {
      if (avcodec_send_packet(d->codec, pkt) == AVERROR(EAGAIN)) {
        RTC_LOG(LS_ERROR) << "FFPlayer::decoder_decode_frame() Receive_frame and send_packet both "
                             "returned EAGAIN, which is an API violation.";
        d->packet_pending = true;
        // Moving leaves `pkt` blank, so the unref below does not release the kept packet.
        av_packet_move_ref(d->pending, pkt);
      }
    }
    av_packet_unref(pkt);
  }
}

// Moves decoded audio into sampq until the queue is closed or no frame can be allocated.
void FFPlayer::AudioDecodeThread(VideoState* is) {
  rtc::SetCurrentThreadName("FFP_ADT");
  RTC_LOG(LS_INFO) << "FFPlayer audio_decode_thread() start";
  AVFrame* frame = av_frame_alloc();
  while (frame) {
    int got = DecodeFrame(is, &is->auddec, frame, nullptr);
    if (got < 0) {
      RTC_LOG(LS_INFO) << "FFPlayer audio_decode_thread() goto the_end with got_frame = " << got;
      break;
    }
    // The end of a serial does not end the thread: it goes back to wait, and a later flush packet
    // starts decoding again.
    if (!got)
      continue;
    QueuedFrame* af = is->sampq.PeekWritable();
    if (!af)
      break;
    AVRational tb{1, frame->sample_rate};
    // DecodeFrame left pts in samples, so 88,200 at 44,100 Hz becomes 2.0 seconds; NAN marks an
    // unknown time.
    af->pts = frame->pts == AV_NOPTS_VALUE ? NAN : frame->pts * av_q2d(tb);
    af->pos = frame->pkt_pos;
    af->serial = is->auddec.packet_serial;
    af->duration = av_q2d(AVRational{frame->nb_samples, frame->sample_rate});
    // Comes last, because the move resets `frame`, whose fields are read above, and leaves it
    // ready for the next round.
    av_frame_move_ref(af->frame, frame);
    is->sampq.Push();
  }
  av_frame_free(&frame);
  RTC_LOG(LS_INFO) << "FFPlayer audio_decode_thread() end";
}

// Passes DecodeFrame's result on, but also returns 0 for a frame dropped as late, so the caller
// simply asks for the next one.
int FFPlayer::GetVideoFrame(VideoState* is, AVFrame* frame, int64_t* own_pts) {
  int got = DecodeFrame(is, &is->viddec, frame, own_pts);
  if (got <= 0)
    return got;
  frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(is->ic, is->video_st, frame);
  if (MasterSyncType(is) != SyncType::kVideo && frame->pts != AV_NOPTS_VALUE) {
    double dpts = av_q2d(is->video_st->time_base) * frame->pts;
    double diff = dpts - MasterClock(is);
    // A negative diff means late: a frame at 4.9 s against a master clock at 5.0 s gives -0.1. It
    // is dropped only if the video clock is on the same serial, as after a seek the old clock says
    // nothing about new frames, and if more packets are queued to follow it.
    if (!std::isnan(diff) && std::fabs(diff) < kEarlyDropMaxDiff &&
        diff - is->frame_last_filter_delay < 0 && is->viddec.packet_serial == is->vidclk.serial() &&
        is->videoq.packets()) {
      ++is->frame_drops_early;
      av_frame_unref(frame);
      return 0;
    }
  }
  return 1;
}

void FFPlayer::VideoDecodeThread(VideoState* is) {
  rtc::SetCurrentThreadName("FFP_VDT");
  RTC_LOG(LS_INFO) << "FFPlayer video_decode_thread() start";
  AVFrame* frame = av_frame_alloc();
  AVRational tb = is->video_st->time_base;
  AVRational frame_rate = av_guess_frame_rate(is->ic, is->video_st, nullptr);
  // The inverse of the frame rate, so 25/1 gives 0.04 s for each frame; 0 when the rate is
  // unknown.
  double duration = frame_rate.num && frame_rate.den ? av_q2d(AVRational{frame_rate.den, frame_rate.num}) : 0;
  while (frame) {
    int64_t own_pts = AV_NOPTS_VALUE;
    int got = GetVideoFrame(is, frame, &own_pts);
    if (got < 0)
      break;
    if (!got)
      continue;
    // The frame's own stamp is preferred, but a 0 gives way to the best guess, and if either is
    // missing the time is NAN. With a time base of 1/90000, 180,000 becomes 2.0 s.
    double pts;
    if (own_pts == AV_NOPTS_VALUE || frame->pts == AV_NOPTS_VALUE)
      pts = NAN;
    else
      pts = (own_pts == 0 ? frame->pts : own_pts) * av_q2d(tb);
    QueuedFrame* vp = is->pictq.PeekWritable();
    // No slot comes back once the packet queue is closed, so the frame is released and the thread
    // ends.
    if (!vp) {
      av_frame_unref(frame);
      break;
    }
    // Copied before av_frame_move_ref, which resets the source frame's fields.
    vp->sar = frame->sample_aspect_ratio;
    vp->width = frame->width;
    vp->height = frame->height;
    vp->format = frame->format;
    vp->pts = pts;
    vp->duration = duration;
    vp->pos = frame->pkt_pos;
    vp->serial = is->viddec.packet_serial;
    av_frame_move_ref(vp->frame, frame);
    is->pictq.Push();
  }
  av_frame_free(&frame);
  RTC_LOG(LS_INFO) << "FFPlayer video_decode_thread() end";
}
