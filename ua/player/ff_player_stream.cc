// Stream open and close, seeks, and the read thread "FFP_FRT".
#include <cmath>
#include <cstring>
#include <limits>

#include "ua/player/kivrtc_ff_player.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace {

// Reading pauses while the queues hold this much together, for a file.
constexpr int kMaxQueueBytes = 15 * 1024 * 1024;
// Realtime sources are not held back by the bound above, but a sender
// faster than real time must not grow the service without end: their
// queues stop at 15 MB or 2 s, whichever comes first.
constexpr int kRealtimeMaxQueueBytes = 15 * 1000 * 1000;
constexpr double kRealtimeMaxQueueSeconds = 2.0;
// A queue must hold more packets than this before it can count as full enough.
constexpr int kMinFrames = 25;
// ReadLoop logs an I/O error of this value but goes on reading; other I/O errors end the run.
constexpr int kEtimedout = -110;

// FFmpeg polls this during blocking I/O and gives up on a nonzero result. Without it, StreamClose
// could wait in its join for as long as a silent source stays silent.
int DecodeInterrupt(void* opaque) {
  return static_cast<VideoState*>(opaque)->abort_request ? 1 : 0;
}

// The queue counts in ticks of the stream: 180000 ticks at 1/90000 are 2 s. Without a stream the
// result is 0.
double QueueSeconds(const PacketQueue& q, const AVStream* st) {
  return st ? q.duration() * av_q2d(st->time_base) : 0;
}

// A stream that is not open counts as satisfied, so that it cannot keep the others reading, and so
// does an attached picture. 26 packets of 0.04 s make 1.04 s and are enough; 26 of 0.02 s are not.
// If the packets carry no durations, the count alone decides. The index is tested first because
// `st` may be null without a stream.
bool StreamHasEnoughPackets(const AVStream* st, int stream_id, const PacketQueue& q) {
  return stream_id < 0 || q.aborted() || (st->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
         (q.packets() > kMinFrames && (!q.duration() || QueueSeconds(q, st) > 1.0));
}

// Idles the read thread for up to 10 ms. StreamSeek and StreamClose cut the wait short. There is
// no condition to check on waking, since ReadLoop looks at everything again on its next round.
void WaitForRead(VideoState* is) {
  rtc::MutexLock lock(&is->wait_mutex);
  is->continue_read_thread.wait_for(is->wait_mutex, std::chrono::milliseconds(10));
}

}  // namespace

// Returns as soon as the read thread runs, before the input has been opened. Null therefore means
// only a failed allocation or queue; a path that cannot be opened is reported later by ReadThread,
// as the error state and a message.
VideoState* FFPlayer::StreamOpen(const std::string& path) {
  RTC_LOG(LS_INFO) << "FFPlayer::stream_open()";
  auto* is = new (std::nothrow) VideoState(flush_packet_);
  if (!is) {
    RTC_LOG(LS_ERROR) << "FFPlayer::stream_open() ERROR VideoState is NULL";
    return nullptr;
  }
  is->filename = path;
  if (is->pictq.Init(&is->videoq, 3, true) < 0) {
    RTC_LOG(LS_ERROR) << "FFPlayer::stream_open() ERROR pic frame queue init fail";
    StreamClose(is);
    return nullptr;
  }
  if (is->subpq.Init(&is->subtitleq, 16, false) < 0) {
    RTC_LOG(LS_ERROR) << "FFPlayer::stream_open() ERROR subtitle frame queue init fail";
    StreamClose(is);
    return nullptr;
  }
  if (is->sampq.Init(&is->audioq, 9, true) < 0) {
    RTC_LOG(LS_ERROR) << "FFPlayer::stream_open() ERROR audio frame queue init fail";
    StreamClose(is);
    return nullptr;
  }
  // Set before the thread starts, because ReadSetUp changes it to video when the input has no
  // audio. The queues too must be ready by then.
  is->av_sync_type = static_cast<int>(SyncType::kAudio);
  is->read_thread = std::thread([this, is] { ReadThread(is); });
  RTC_LOG(LS_INFO) << "FFPlayer::stream_open() av_sync_type = " << is->av_sync_type;
  RTC_LOG(LS_INFO) << "FFPlayer::stream_open() END videostate = " << is;
  return is;
}

// Ends a run and deletes `is`, which nothing may use afterwards. It also serves a StreamOpen that
// failed halfway, when there is no read thread to join yet.
void FFPlayer::StreamClose(VideoState* is) {
  RTC_LOG(LS_INFO) << "FFPlayer::stream_close() is = " << is;
  // The flag is raised before the wake-up and the join: it ends ReadLoop and, through
  // DecodeInterrupt, a blocked read.
  is->abort_request = true;
  is->continue_read_thread.notify_all();
  if (is->read_thread.joinable())
    is->read_thread.join();
  // The components are closed only after the join, since the read thread opens them and fills
  // their queues, and before the input, which owns the streams they refer to.
  if (is->audio_stream >= 0)
    StreamComponentClose(is, is->audio_stream);
  if (is->video_stream >= 0)
    StreamComponentClose(is, is->video_stream);
  if (is->subtitle_stream >= 0)
    StreamComponentClose(is, is->subtitle_stream);
  avformat_close_input(&is->ic);
  delete is;
}

// Leaves the seek to the read thread. A request that arrives while another is pending or being
// carried out is dropped, not queued.
void FFPlayer::StreamSeek(VideoState* is, int64_t pos, int64_t rel, bool by_bytes) {
  RTC_LOG(LS_INFO) << "FFPlayer::stream_seek() is = " << is << " pos = " << pos;
  if (is->seek_req)
    return;
  is->seek_pos = pos;
  is->seek_rel = rel;
  is->seek_flags = by_bytes ? AVSEEK_FLAG_BYTE : 0;
  // The release store pairs with the acquire load in ReadLoop, so the thread that sees the flag
  // also sees the three values written before it.
  is->seek_req.store(true, std::memory_order_release);
  is->continue_read_thread.notify_all();
}

// The flag makes start and end messages alternate however often the two methods are called. Notify
// runs with the mutex held, so the messages go out in the order in which the flag changed.
void FFPlayer::StartBuffering() {
  rtc::MutexLock lock(&buffering_mutex_);
  if (!buffering_) {
    buffering_ = true;
    Notify(kFfpMsgBufferingStart, 0);
    RTC_LOG(LS_INFO) << "FFPlayer buffering start";
  }
}

void FFPlayer::EndBuffering() {
  rtc::MutexLock lock(&buffering_mutex_);
  // ReadLoop calls this on many idle rounds; without a start before it, nothing is sent.
  if (buffering_) {
    buffering_ = false;
    Notify(kFfpMsgBufferingEnd, 0);
    RTC_LOG(LS_INFO) << "FFPlayer buffering end";
  }
}

// Sets up the input, reads until the end of the run and reports a failure. However it ends, it
// finishes by setting read_thread_ended and waking those who wait on prepared_, so that a failed
// opening does not leave them waiting.
void FFPlayer::ReadThread(VideoState* is) {
  RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() start";
  rtc::SetCurrentThreadName("FFP_FRT");
  // Holds the format context from its allocation until ReadSetUp hands it to is->ic, so that a
  // failure in between still gets it closed below.
  AVFormatContext* own_ic = nullptr;
  bool ok = ReadSetUp(is, &own_ic) && ReadLoop(is);
  // Closing makes blocked calls fail as well, so a failure during an abort is not reported as an
  // error.
  if (is->abort_request) {
    RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() abort request";
  } else if (!ok) {
    ChangeState(kMediaPlayerStateError);
    Notify(kFfpMsgError, kMediaPlayerErrorStreamFailed);
  }
  avformat_close_input(&own_ic);
  rtc::MutexLock lock(&mutex_);
  is->read_thread_ended = true;
  prepared_.notify_all();
}

#define READ_ERROR RTC_LOG(LS_ERROR) << "FFPlayer::file_read_thread() ERROR "

// Opens the input, picks and opens at most one stream of each kind, and announces the prepared
// state. It returns false if the input cannot be used or neither audio nor video could be opened.
bool FFPlayer::ReadSetUp(VideoState* is, AVFormatContext** ic_out) {
  is->last_video_stream = is->video_stream = -1;
  is->last_audio_stream = is->audio_stream = -1;
  is->last_subtitle_stream = is->subtitle_stream = -1;
  is->eof = false;

  AVFormatContext* ic = avformat_alloc_context();
  if (!ic) {
    READ_ERROR << "Could not allocate context";
    return false;
  }
  // The context is allocated here, not by avformat_open_input, so that the callback is in place
  // before the first I/O.
  ic->interrupt_callback.callback = DecodeInterrupt;
  ic->interrupt_callback.opaque = is;
  *ic_out = ic;

  AVDictionary* opts = nullptr;
  // Opening takes the options it knows out of the dictionary, so it works on a copy and
  // format_opts_ keeps them.
  av_dict_copy(&opts, format_opts_, 0);
  if (!av_dict_get(opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE))
    av_dict_set(&opts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
  int err = avformat_open_input(&ic, is->filename.c_str(), nullptr, &opts);
  if (err < 0) {
    *ic_out = nullptr;  // freed by the failed open
    av_strerror(err, error_text_, sizeof(error_text_));
    READ_ERROR << "avformat_open_input err = " << err << " error msg = " << error_text_;
    av_dict_free(&opts);
    return false;
  }
  // Not every demuxer uses this option, so it is removed before the check for leftovers. What
  // remains after that was recognised by nobody and fails the opening.
  av_dict_set(&opts, "scan_all_pmts", nullptr, AV_DICT_MATCH_CASE);
  if (const AVDictionaryEntry* t = av_dict_get(opts, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
    READ_ERROR << "Option not found " << t->key;
    av_dict_free(&opts);
    return false;
  }
  av_dict_free(&opts);
  // From here the context belongs to the run and StreamClose closes it. The caller's pointer is
  // cleared with it, or ReadThread would close it a second time.
  is->ic = ic;
  *ic_out = nullptr;
  av_format_inject_global_side_data(ic);

  err = avformat_find_stream_info(ic, nullptr);
  if (err < 0) {
    av_strerror(err, error_text_, sizeof(error_text_));
    READ_ERROR << "could not find codec parameters" << " error msg = " << error_text_;
    return false;
  }
  // Probing may already have read a short input to its end. ReadLoop asks avio_feof, so the old
  // mark is cleared.
  if (ic->pb)
    ic->pb->eof_reached = 0;
  // Formats whose timestamps may jump get a limit of 10 s for a believable gap, others an hour.
  // FrameDuration and ComputeTargetDelay ignore anything beyond it.
  is->max_frame_duration = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 10.0 : 3600.0;
  // Decided by the demuxer's name or the start of the path. It selects the queue limits in
  // ReadLoop and allows the external clock's speed to be adjusted.
  is->realtime = !strcmp(ic->iformat->name, "rtp") || !strcmp(ic->iformat->name, "rtsp") ||
                 !strcmp(ic->iformat->name, "sdp") ||
                 is->filename.compare(0, 4, "rtp:") == 0 || is->filename.compare(0, 4, "udp:") == 0;
  av_dump_format(ic, 0, is->filename.c_str(), 0);

  int wanted_video = -1, wanted_audio = -1;
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* st = ic->streams[i];
    AVCodecParameters* par = st->codecpar;
    st->discard = AVDISCARD_ALL;
    RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() parse file stream index = " << i
                     << " type = " << par->codec_type;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && wanted_video < 0)
      wanted_video = i;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      if (wanted_audio < 0)
        wanted_audio = i;
      // Sent for each audio stream found, before one is chosen. The channel count follows the same
      // mono or stereo rule as the PCM from AudioDisplay.
      PlayerCodecParams params;
      params.sample_rate = par->sample_rate;
      params.channels = par->ch_layout.nb_channels < 2 ? 1 : 2;
      params.frame_size = par->frame_size;
      RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() audio codec para, code_id "
                       << avcodec_get_name(par->codec_id)
                       << ", channels: " << par->ch_layout.nb_channels
                       << ", sample_rate:" << par->sample_rate << ", frame_size:" << par->frame_size;
      if (FFPlayerEventHandler* handler = event_handler_)
        handler->OnCodecMsgNotify(&params);
    }
  }
  // The first stream of a kind is asked for by its index, which rules out the others. Audio is
  // looked up in relation to the video, and subtitles to the audio if there is any, otherwise to
  // the video.
  int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, wanted_video, -1, nullptr, 0);
  int audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, wanted_audio, video, nullptr, 0);
  int subtitle = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1, audio >= 0 ? audio : video,
                                     nullptr, 0);
  if (audio >= 0) {
    RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() open audio stream";
    StreamComponentOpen(is, audio);
  } else {
    // Without audio the pictures set the pace themselves.
    is->av_sync_type = static_cast<int>(SyncType::kVideo);
  }
  int video_opened = -1;
  if (video >= 0) {
    RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() open video stream";
    video_opened = StreamComponentOpen(is, video);
  }
  // This lets the playback thread begin to refresh. 0 also makes the first audio wait for a
  // picture, so it is set only if the video really opened.
  is->show_mode = video_opened >= 0 ? 0 : 2;
  if (subtitle >= 0) {
    RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() open subtitle stream";
    StreamComponentOpen(is, subtitle);
  }
  if (is->video_stream < 0 && is->audio_stream < 0) {
    RTC_LOG(LS_ERROR) << "FFPlayer::file_read_thread() ERROR Failed to open file";
    return false;
  }
  if (video >= 0) {
    AVStream* st = ic->streams[video];
    AVRational rate = st->avg_frame_rate;
    // Whole frames only: 30000/1001 gives 29, and an unknown rate with denominator 0 gives 0.
    frame_rate_ = rate.den ? rate.num / rate.den : 0;
    RTC_LOG(LS_INFO) << "frame_rate=" << frame_rate_ << ",width=" << st->codecpar->width
                     << ",height=" << st->codecpar->height;
    if (FFPlayerDataHandler* handler = data_handler_)
      handler->OnVideoInfoChange(st->codecpar->width, st->codecpar->height, frame_rate_);
  }
  {
    // The state changes under the mutex, so that a thread between its check and its wait on
    // prepared_ cannot miss it.
    rtc::MutexLock lock(&mutex_);
    ChangeState(kMediaPlayerStatePrepared);
  }
  prepared_.notify_all();
  return true;
}

// Each round handles a pause change, a seek and an attached picture before it reads one packet. It
// returns false for an error that ReadThread should report and true after an abort.
bool FFPlayer::ReadLoop(VideoState* is) {
  AVFormatContext* ic = is->ic;
  AVPacket* pkt = av_packet_alloc();
  if (!pkt)
    return false;
  bool ok = true;
  while (!is->abort_request) {
    // The source is told only when the pause state changes. The result is kept for TogglePause.
    if (is->paused != is->last_paused) {
      is->last_paused = is->paused;
      if (is->paused)
        is->read_pause_return = av_read_pause(ic);
      else
        av_read_play(ic);
    }
    if (is->seek_req.load(std::memory_order_acquire)) {
      RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() start seek";
      StartBuffering();
      int64_t target = is->seek_pos;
      // A relative seek may not land on the wrong side of where it began. Going 10 s forward to 30
      // s, in microseconds, gives a minimum of 20000002; going 10 s back to 10 s gives a maximum
      // of 19999998. With seek_rel 0 both sides are open.
      int64_t min = is->seek_rel > 0 ? target - is->seek_rel + 2 : INT64_MIN;
      int64_t max = is->seek_rel < 0 ? target - is->seek_rel - 2 : INT64_MAX;
      int ret = avformat_seek_file(ic, -1, min, target, max, is->seek_flags);
      if (ret < 0) {
        RTC_LOG(LS_ERROR) << "FFPlayer::file_read_thread() ERROR while seeking ret = " << ret;
      } else {
        // Only after a successful seek: after a failed one the queued packets still fit the
        // position and go on playing.
        for (PacketQueue* q : {&is->audioq, &is->subtitleq, &is->videoq}) {
          int index = q == &is->audioq      ? is->audio_stream
                      : q == &is->videoq    ? is->video_stream
                                            : is->subtitle_stream;
          if (index >= 0) {
            q->Flush();
            q->PutFlush();
          }
        }
        // The target is in microseconds, so 5000000 sets the clock to 5.0. A byte position says
        // nothing about time, hence NAN.
        is->extclk.Set((is->seek_flags & AVSEEK_FLAG_BYTE) ? NAN : target / 1000000.0, 0);
      }
      // Cleared before the completion message, so that a handler can ask for the next seek from
      // within it.
      is->seek_req = false;
      // The flush also removed a cover picture, which av_read_frame will not bring back, so it is
      // queued again below.
      is->queue_attachments_request = true;
      is->eof = false;
      RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() end seek";
      RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() notify msg FFP_MSG_SEEK_COMPLETE";
      Notify(kFfpMsgSeekComplete, 0);
    }
    if (is->queue_attachments_request) {
      if (is->video_st && is->video_is_attached_pic) {
        AVPacket* copy = av_packet_alloc();
        int ret = copy ? av_packet_ref(copy, &is->video_st->attached_pic) : AVERROR(ENOMEM);
        if (ret < 0) {
          av_packet_free(&copy);
          ok = ret == AVERROR_EOF;  // no more data ends the thread quietly
          break;
        }
        is->videoq.Put(copy);
        // Nothing follows a single picture, so the null packet makes the decoder give it out.
        is->videoq.PutNullPacket(is->video_stream);
      }
      is->queue_attachments_request = false;
    }
    int total = is->audioq.bytes() + is->videoq.bytes() + is->subtitleq.bytes();
    bool enough = StreamHasEnoughPackets(is->audio_st, is->audio_stream, is->audioq) &&
                  StreamHasEnoughPackets(is->video_st, is->video_stream, is->videoq) &&
                  StreamHasEnoughPackets(is->subtitle_st, is->subtitle_stream, is->subtitleq);
    // A file stops at the byte limit or as soon as each stream has enough. A realtime source is
    // read on until bytes or seconds reach their bound, since what it sends meanwhile would
    // otherwise be held up.
    bool full = is->realtime
                    ? total > kRealtimeMaxQueueBytes ||
                          QueueSeconds(is->audioq, is->audio_st) > kRealtimeMaxQueueSeconds ||
                          QueueSeconds(is->videoq, is->video_st) > kRealtimeMaxQueueSeconds
                    : total > kMaxQueueBytes || enough;
    if (full) {
      if (!is->eof)
        EndBuffering();
      WaitForRead(is);
      continue;
    }
    bool audio_done = is->audio_st == nullptr ||
                      (is->auddec.finished == is->audioq.serial() && is->sampq.Remaining() == 0);
    bool video_done = is->video_st == nullptr ||
                      (is->viddec.finished == is->videoq.serial() && is->pictq.Remaining() == 0);
    if (!is->paused && audio_done && video_done) {
      // The loop keeps running after the end, and this test keeps the message from being repeated
      // on each round.
      if (state_ != kMediaPlayerStateCompleted) {
        EndBuffering();
        ChangeState(kMediaPlayerStateCompleted);
        RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() notify msg FFP_MSG_COMPLETED";
        Notify(kFfpMsgCompleted, 0);
      }
    }
    int ret = av_read_frame(ic, pkt);
    if (ret < 0) {
      // The null packets drain the decoders. They are sent once per end of input; eof is set for
      // that and cleared by a seek or a successful read.
      if ((ret == AVERROR_EOF || (ic->pb && avio_feof(ic->pb))) && !is->eof) {
        RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() read ret = " << ret;
        if (is->video_stream >= 0) {
          RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() packet_queue_put_nullpacket video_stream ";
          is->videoq.PutNullPacket(is->video_stream);
        }
        if (is->audio_stream >= 0) {
          RTC_LOG(LS_INFO) << "FFPlayer::file_read_thread() packet_queue_put_nullpacket audio_stream ";
          is->audioq.PutNullPacket(is->audio_stream);
        }
        if (is->subtitle_stream >= 0)
          is->subtitleq.PutNullPacket(is->subtitle_stream);
        is->eof = true;
      }
      if (ic->pb && ic->pb->error) {
        RTC_LOG(LS_ERROR) << "FFPlayer::file_read_thread() ERROR pb->error = " << ic->pb->error;
        if (ic->pb->error != kEtimedout) {
          ok = false;
          break;
        }
      }
      if (is->eof)
        EndBuffering();
      // The end of input does not end the thread: it stays to notice that playback has finished
      // and to serve a later seek.
      WaitForRead(is);
      continue;
    }
    is->eof = false;
    AVPacket* queued = av_packet_alloc();
    if (!queued) {
      av_packet_unref(pkt);
      continue;
    }
    // The queue takes over a packet of its own, while pkt is left empty for the next read.
    av_packet_move_ref(queued, pkt);
    // Packets of a cover picture are not queued here, because the attachment step above supplies
    // it. Those of streams that are not open are freed at once.
    if (queued->stream_index == is->audio_stream)
      is->audioq.Put(queued);
    else if (queued->stream_index == is->video_stream && !is->video_is_attached_pic)
      is->videoq.Put(queued);
    else if (queued->stream_index == is->subtitle_stream)
      is->subtitleq.Put(queued);
    else
      av_packet_free(&queued);
  }
  av_packet_free(&pkt);
  return ok;
}

#undef READ_ERROR
