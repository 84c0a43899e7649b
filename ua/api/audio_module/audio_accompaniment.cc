/*
 * Plays an audio file into one stream of the stream object, from a sending thread that reads 100
 * ms pieces from a decoder and pushes them on. A start stops what ran before, opens the decoder,
 * checks the format, creates the stream and then launches the thread; a stop clears the running
 * flag, joins the thread, and only then frees the stream and closes the decoder. Pause, resume and
 * seek reach the decoder under a mutex that the reads don't take, so an atomic flag tells a pause
 * from the end of the file.
 */
#include "ua/api/audio_module/audio_accompaniment.h"

#include <stdio.h>

#include <algorithm>

#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/provider/modules/audio_dump_file.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define ACC_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "Accompaniment")

namespace {

constexpr int32_t kMaxSampleRate = 96000;
constexpr int32_t kMaxChannels = 8;
constexpr int32_t kStarvedAfterReads = 100;
constexpr int64_t kProgressLogMs = 5000;
constexpr int kRefusedPushRetryMs = 50;
// With the audio dump switch on, what the file gave, as read.
constexpr char kMixingDumpPath[] = "/tmp/convert.pcm";

// The values run channels, bits per sample, sample rate. They are only what the decoder is asked
// for: the stream is made in the format it reports back.
AudioFileFormat TargetFormat() {
  switch (webrtc::KivGlobalConfig::GetEngineMode()) {
    case 16:
      return {1, 16, 48000};
    case 17:
      return {2, 16, 48000};
    default:
      return {1, 16, 16000};
  }
}

// Bytes in 100 ms of 16-bit samples, hence 100 * 2 = 200. The rate is first cut to whole samples
// per millisecond, so 44100 Hz stereo gives 44 * 2 * 200 = 17600, not 17640, and a rate below 1000
// gives 0.
size_t PieceBytes(int32_t sample_rate, int32_t channels) {
  return static_cast<size_t>(sample_rate / 1000) * static_cast<size_t>(channels) * 200;
}

}  // namespace

Accompaniment::Accompaniment(audioOutputStreamImpl* streams, rtc::Thread* worker,
                             SDKEventListener* listener, int32_t sound_id,
                             bool use_worker_thread, AudioFileDecoderFactory make_decoder)
    : streams_(streams),
      worker_(worker),
      listener_(listener),
      sound_id_(sound_id),
      use_worker_thread_(use_worker_thread),
      decoder_(make_decoder()),
      buffer_(kBufferBytes) {
  if (AudioDumpSwitch::IsAudioDumpEnabled()) {
    dump_ = OpenAudioDumpFile(kMixingDumpPath);
    if (dump_) {
      ACC_LOG(LS_INFO) << "DUMP::convert.pcm is stored in " << kMixingDumpPath;
      ACC_LOG(LS_INFO) << "CREATE CONVERT FILE SUCCESS";
    }
  }
}

Accompaniment::~Accompaniment() {
  ACC_LOG(LS_INFO) << "Accompaniment: ~Accompaniment!";
  // The stop runs where the starts run, and Invoke blocks until it is done. The sending thread is
  // joined by then and no longer writes to the dump file, which is why the file closes last.
  if (use_worker_thread_) {
    worker_->Invoke<int32_t>(RTC_FROM_HERE_WITH_FUNCTION("StopAudioMixing"),
                             [this] { return StopAudioMixingInternal(); });
  } else {
    StopAudioMixingInternal();
  }
  if (dump_) {
    fclose(dump_);
    ACC_LOG(LS_INFO) << "CLOSE CONVERTER FILE SUCCESS";
  }
}

int32_t Accompaniment::StartAudioMixing(const std::string& path, bool local_play,
                                        bool replace_microphone, int32_t cycles) {
  // The path is captured by value because a posted task may run after the caller's string is gone.
  auto start = [this, path, local_play, replace_microphone, cycles] {
    return StartAudioMixingInternal(path, local_play, replace_microphone, cycles);
  };
  if (!use_worker_thread_) return start();
  if (sound_id_ <= 0) {
    worker_->PostTask(RTC_FROM_HERE_WITH_FUNCTION("StartAudioMixing"), [start] { start(); });
    return 0;
  }
  return worker_->Invoke<int32_t>(RTC_FROM_HERE_WITH_FUNCTION("StartAudioMixing"), start);
}

int32_t Accompaniment::StartAudioMixingInternal(const std::string& path, bool local_play,
                                                bool replace_microphone, int32_t cycles) {
  ACC_LOG(LS_INFO) << "StartAudioMixingInternal, file_path:" << path
                   << ", localplay:" << local_play << ", replaceMicrophone" << replace_microphone
                   << ", cycles:" << cycles;
  // Must come before the fields below are written: the sending thread of an earlier start uses
  // loop_cycles_ without a lock, so it has to be joined first.
  StopAudioMixingInternal();
  loop_cycles_ = cycles;
  local_play_ = local_play;
  replace_microphone_ = replace_microphone && !local_play;
  {
    // Stored before the decoder opens, so that a failure record names the file that failed.
    rtc::MutexLock hold(&control_mutex_);
    file_path_ = path;
  }

  const AudioFileFormat target = TargetFormat();
  if (decoder_->Open(path, target) != 0) {
    ACC_LOG(LS_INFO) << "audio file init failed";
    return Fail();
  }
  if (decoder_->Start() < 0) {
    ACC_LOG(LS_ERROR) << "start decoder error";
    return Fail();
  }
  AudioFileFormat info = target;
  int32_t codec = 0;
  decoder_->GetAudioInfo(&info, &codec);
  sample_rate_ = info.sample_rate;
  channels_ = info.channels;
  bit_depth_ = 16;
  ACC_LOG(LS_INFO) << "audio info, sample_rate:" << sample_rate_ << ", channel:" << channels_
                   << ", bit_depth:" << bit_depth_ << ", duration:" << duration_.load();
  // The pieces are handed on as 16-bit samples unconverted: a file of any
  // other depth would be played as noise.
  if (sample_rate_ <= 0 || sample_rate_ > kMaxSampleRate || channels_ <= 0 ||
      channels_ > kMaxChannels || info.bits_per_sample != 16) {
    ACC_LOG(LS_INFO) << "audio format error";
    return Fail();
  }
  const int handle = streams_->createStream(sample_rate_, channels_);
  if (handle < 0) {
    ACC_LOG(LS_ERROR) << "add audio stream error";
    return Fail();
  }
  stream_handle_ = static_cast<uint32_t>(handle);
  // The file joins the sent audio after the capture processing: the echo
  // canceller would take it for echo when it also plays locally.
  streams_->SetStreamIsMedia(handle, true);
  streams_->setMixedWithMic(!replace_microphone_);
  streams_->SetAudioStreamState(handle, !local_play_);
  // Set before the thread starts, since SendingLoop ends as soon as it sees the flag clear. The
  // volume call below finds the stream through stream_handle_, stored above.
  running_ = true;
  SetAudioMixingPublishVolume(publish_volume_);
  streams_->SetStreamPlayoutVolScal(handle, playout_volume_);
  idle_count_ = 0;
  starved_ = false;
  last_progress_log_ms_ = -1;
  // The event is manual-reset and an earlier stop left it signalled; without the reset each wait
  // would return at once and the loop would spin.
  wake_.Reset();
  sending_thread_ = std::thread([this] { SendingLoop(); });
  SendState(kAudioPlayingStarted);
  return handle;
}

// The callers get here before a stream exists and before running_ is set, so closing the decoder
// is the whole cleanup and a later stop returns at once.
int32_t Accompaniment::Fail() {
  decoder_->Close();
  SendState(kAudioPlayingFailed);
  return -1;
}

int32_t Accompaniment::StopAudioMixingInternal() {
  ACC_LOG(LS_INFO) << "stop audio mixing internal";
  // Still true after the thread has ended by itself on its last cycle, so the next stop joins it
  // and frees the stream.
  if (!running_) return 0;
  // Cleared before the resume, which then reports nothing, and before the event is set, so a woken
  // wait finds the flag down. The join must not run on the sending thread, and that thread also
  // calls the listener with the states it sends.
  running_ = false;
  ResumeAudioMixing();
  wake_.Set();
  if (sending_thread_.joinable()) sending_thread_.join();
  ACC_LOG(LS_INFO) << "sending thread joined";
  ACC_LOG(LS_INFO) << "stop sending data to buffer";
  const int32_t handle = static_cast<int32_t>(stream_handle_.load());
  streams_->ClearAudioCache(handle);
  streams_->freeStream(handle);
  decoder_->Stop();
  decoder_->Close();
  return 0;
}

int32_t Accompaniment::PauseAudioMixing() {
  {
    rtc::MutexLock hold(&control_mutex_);
    ACC_LOG(LS_INFO) << "Accompaniment::PauseAudioMixing!";
    // The flag goes first: the decoder answers a read while paused as it
    // answers the end of the file, which must not rewind it.
    paused_ = true;
    decoder_->Pause();
  }
  if (running_) SendState(kAudioPlayingPaused);
  return 0;
}

int32_t Accompaniment::ResumeAudioMixing() {
  bool resumed;
  {
    rtc::MutexLock hold(&control_mutex_);
    ACC_LOG(LS_INFO) << "Accompaniment::ResumeAudioMixing!";
    // Read before the flag is cleared, so a resume without a pause, or one made by a stop, reports
    // nothing.
    resumed = running_ && paused_;
    // The decoder resumes before the flag clears, for the same reason.
    decoder_->Resume();
    paused_ = false;
  }
  if (resumed) SendState(kAudioPlayingResumed);
  return 0;
}

int64_t Accompaniment::GetAudioMixingDuration() {
  rtc::MutexLock hold(&control_mutex_);
  duration_ = decoder_->GetDuration();
  ACC_LOG(LS_INFO) << "Accompaniment::GetAudioMixingDuration! duration is :" << duration_.load();
  return duration_;
}

int64_t Accompaniment::GetAudioMixingCurrentPosition() {
  rtc::MutexLock hold(&control_mutex_);
  const int64_t position = decoder_->GetCurrentPosition();
  ACC_LOG(LS_INFO) << "Accompaniment::GetAudioMixingCurrentPosition! position is :" << position;
  return position;
}

int32_t Accompaniment::SetAudioMixingPosition(int64_t position) {
  rtc::MutexLock hold(&control_mutex_);
  const int32_t result = decoder_->SetPosition(position);
  ACC_LOG(LS_INFO) << "Accompaniment::SetAudioMixingPosition! position is :" << position
                   << ", ret :" << result;
  return result;
}

int32_t Accompaniment::SetAudioMixingPublishVolume(int32_t volume) {
  // Stored as well as applied: each start that gets a new stream passes the stored value on to it.
  publish_volume_ = volume;
  ACC_LOG(LS_INFO) << "Accompaniment::SetAudioMixingPublishVolume: " << volume;
  return streams_->SetStreamPublishVolScal(static_cast<int32_t>(stream_handle_.load()), volume);
}

int32_t Accompaniment::SendAudioData() {
  // -1 loops without end. Otherwise the count is the number of file ends still to reach: with 1,
  // the first end lowers it to 0 and the next step ends the thread here. A start with 0 gets its
  // stream but reads nothing.
  if (loop_cycles_ != -1 && loop_cycles_ <= 0) {
    ACC_LOG(LS_ERROR) << "Accompaniment::SendAudioData: Not legal cycles:" << loop_cycles_;
    return -1;
  }
  if (paused_) return -2;
  const size_t piece = PieceBytes(sample_rate_, channels_);
  AudioFileFormat format;
  const int32_t read = decoder_->GetOutputData(buffer_.data(), piece, &format);
  // A pause that came between the check above and the read: the decoder's
  // refusal is no end of the file.
  if (read == 0 || (read < 0 && paused_)) {
    ACC_LOG(LS_VERBOSE) << "GetOutputData readsize is 0, thread will sleep 2ms";
    // The old value is compared, so with nothing but empty reads the report comes on the 101st:
    // the first hundred see 0 to 99.
    const int32_t before = idle_count_++;
    if (read == 0 && listener_ && !starved_ && before >= kStarvedAfterReads) {
      starved_ = true;
      SendState(kAudioPlayingStarved);
    }
    return -2;
  }
  // Each read that is not empty takes back one empty read, so the empty ones need not be
  // consecutive: 60 empty, 20 good and 61 empty reads reach the limit too.
  if (idle_count_ > 0) --idle_count_;
  if (read > 0 && dump_ && AudioDumpSwitch::IsAudioDumpEnabled()) {
    fwrite(buffer_.data(), 1, std::min(static_cast<size_t>(read), piece), dump_);
    fflush(dump_);
  }
  LogProgress(read, piece);
  if (starved_) {
    if (listener_) SendState(kAudioPlayingFedAgain);
    starved_ = false;
    idle_count_ = 0;
  }
  if (read < 0) {
    ACC_LOG(LS_INFO) << "file rewind, start again";
    decoder_->Rewind();
    SendState(kAudioPlayingRewound);
    if (loop_cycles_ > 0) --loop_cycles_;
    return 0;
  }
  // A decoder that answers more than it was asked for is held to the piece.
  PushPiece(buffer_.data(), std::min(static_cast<size_t>(read), piece), format);
  return 0;
}

void Accompaniment::PushPiece(const uint8_t* data, size_t length, const AudioFileFormat& format) {
  // At least 1, since a count of 0 would never move the offset. The caller already holds the
  // length to one piece, so the loop repeats only for refused pushes.
  const size_t piece = std::max<size_t>(PieceBytes(sample_rate_, channels_), 1);
  const int32_t handle = static_cast<int32_t>(stream_handle_.load());
  for (size_t offset = 0; offset < length && running_;) {
    const size_t count = std::min(piece, length - offset);
    if (streams_->pushRawStreamData(handle, data + offset, count, format.sample_rate,
                                    format.channels) < 0) {
      // The same bytes are offered again after the wait. A stop cuts the wait short, and the
      // cleared running_ then drops the rest.
      wake_.Wait(kRefusedPushRetryMs);
      continue;
    }
    offset += count;
  }
}

void Accompaniment::LogProgress(int32_t read, size_t piece) {
  const int64_t now = rtc::TimeMillis();
  if (last_progress_log_ms_ < 0) {
    last_progress_log_ms_ = now;
  } else if (now - last_progress_log_ms_ >= kProgressLogMs) {
    ACC_LOG(LS_INFO) << "GetOutputData: read size is " << read << ", bufferLengthInBytes is "
                     << piece << ", samplerate: " << sample_rate_ << ", ch: " << channels_
                     << ", bitdepth: " << bit_depth_;
    last_progress_log_ms_ = now;
  }
}

void Accompaniment::SendingLoop() {
  while (running_) {
    const int32_t result = SendAudioData();
    if (result == -1) {
      ACC_LOG(LS_INFO) << " break from getting data thread";
      return;
    }
    wake_.Wait(result == -2 ? 2 : 1);
  }
}

void Accompaniment::SendState(int32_t state) {
  if (!listener_) return;
  AudioPlayingState record;
  record.state = state;
  record.error_code = state == kAudioPlayingFailed ? -100 : 0;
  {
    // The path is copied under the lock and the listener called after its release, so a callback
    // can pause, resume or seek without blocking on this lock.
    rtc::MutexLock hold(&control_mutex_);
    record.file_path = file_path_;
  }
  record.sound_id = sound_id_;
  listener_->OnAudioPlayingStateChanged(record);
}
