#include "ua/provider/modules/audio_raw_data_recorder.h"

#include "ua/provider/modules/audio_dump_file.h"
#include "ua/provider/modules/shared_voice_engine.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/transmit_mixer.h"

namespace {

constexpr char kPublishDumpPath[] = "/tmp/publish_after_resample.pcm";

}  // namespace

int audioRawDataRecorder::PcmFileFormat(int32_t sample_rate) {
  switch (sample_rate) {
    case 8000: return webrtc::kFileFormatPcm8kHzFile;
    case 16000: return webrtc::kFileFormatPcm16kHzFile;
    case 32000: return webrtc::kFileFormatPcm32kHzFile;
    case 48000: return webrtc::kFileFormatPcm48kHzFile;
    default: return 0;
  }
}

audioRawDataRecorder::audioRawDataRecorder(SharedVoiceEngine* voice_engine)
    : voice_engine_access_(voice_engine), fifo_(std::make_shared<RingBuffer>()) {
  RTC_LOG(LS_INFO) << "audioRawDataRecorder::ctor";
  if (AudioDumpSwitch::IsAudioDumpEnabled()) {
    dump_ = OpenAudioDumpFile(kPublishDumpPath);
    if (dump_) RTC_LOG(LS_INFO) << "DUMP::publish_after_resample.pcm is stored in " << kPublishDumpPath;
  }
}

audioRawDataRecorder::~audioRawDataRecorder() {
  Stop();
  if (dump_) {
    fclose(dump_);
    RTC_LOG(LS_INFO) << "CLOSE CONVERTER FILE SUCCESS";
  }
  RTC_LOG(LS_INFO) << "audioRawDataRecorder::~dtor";
}

int audioRawDataRecorder::Start(int32_t sample_rate, int32_t channels) {
  sample_rate_ = sample_rate;
  channels_ = channels;
  reading_ = false;
  rtc::Thread* worker = voice_engine_access_->WorkerThread();
  if (!worker) {
    RTC_LOG(LS_ERROR) << " audioInputStreamImpl failed to create VoiceEngine!";
    return -2;
  }
  const int result = worker->Invoke<int>(RTC_FROM_HERE, [this] { return StartFeed_w(); });
  if (result == 0) {
    started_ = true;
    RTC_LOG(LS_INFO) << " audioRawDataRecorder::start success:" << " sampleRate:" << sample_rate
                     << " channels:" << channels;
  }
  return result;
}

int audioRawDataRecorder::StartFeed_w() {
  fifo_->Clear();
  media_fifo()->Clear();
  if (!voice_engine_) voice_engine_ = voice_engine_access_->VoiceEngine();
  if (!voice_engine_) {
    RTC_LOG(LS_ERROR) << " audioInputStreamImpl failed to create VoiceEngine!";
    return -2;
  }
  if (!base_) base_ = webrtc::VoEBase::GetInterface(voice_engine_);
  if (!file_) file_ = webrtc::VoEFile::GetInterface(voice_engine_);
  if (!file_) {
    RTC_LOG(LS_ERROR) << " audioInputStreamImpl failed to GetInterface VoEFile!";
    return -5;
  }
  const int format = PcmFileFormat(sample_rate_);
  if (format == 0) {
    RTC_LOG(LS_INFO) << "sample rate is not supported";
    return -6;
  }
  // The transmit mixer has one file player, which the file played as
  // microphone may hold; its start would answer 0 and play nothing of ours.
  if (file_->IsPlayingFileAsMicrophone(-1) == 1) {
    RTC_LOG(LS_ERROR) << " audioInputStreamImpl the microphone file player is taken";
    return -7;
  }
  if (file_->StartPlayingFileAsMicrophone(-1, this, true,
                                          static_cast<webrtc::FileFormats>(format), 1.0f) != 0) {
    RTC_LOG(LS_ERROR) << " audioInputStreamImpl failed to StartRecordingMicrophone VoEFile!";
    return -8;
  }
  // The application has no microphone but what it pushes: the feed is the
  // call's capture and goes through the audio processing module.
  if (webrtc::TransmitMixer* mixer = base_ ? base_->transmit_mixer() : nullptr) {
    mixer->SetPlayedStreamIsCapture(true);
    mixer->SetProcessedMediaSource(&media_feed_, sample_rate_);
  }
  return 0;
}

int audioRawDataRecorder::Stop() {
  RTC_LOG(LS_INFO) << " audioRawDataRecorder::close begin ";
  rtc::Thread* worker = voice_engine_access_->WorkerThread();
  if (!worker) return 0;
  const bool held = worker->Invoke<bool>(RTC_FROM_HERE, [this] {
    if (!voice_engine_) return false;
    StopFeed_w();
    return true;
  });
  started_ = false;
  if (held) RTC_LOG(LS_INFO) << " audioRawDataRecorder::close succ";
  return 0;
}

void audioRawDataRecorder::StopFeed_w() {
  // Only a feed of ours is stopped: a failed start found the player taken.
  if (file_ && started_) file_->StopPlayingFileAsMicrophone(-1);
  if (webrtc::TransmitMixer* mixer = base_ && started_ ? base_->transmit_mixer() : nullptr)
    mixer->SetProcessedMediaSource(nullptr, 0);
  if (file_) file_->Release();
  if (base_) base_->Release();
  file_ = nullptr;
  base_ = nullptr;
  voice_engine_ = nullptr;
}

void audioRawDataRecorder::Dump(const void* bytes, size_t length) {
  if (!dump_ || !AudioDumpSwitch::IsAudioDumpEnabled()) return;
  fwrite(bytes, 1, length, dump_);
  fflush(dump_);
}

uint32_t audioRawDataRecorder::StartDelayBytes() const {
  return static_cast<uint32_t>(sample_rate_ * channels_ * 4 / 100);
}

int audioRawDataRecorder::Read(void* buffer, size_t length) {
  RTC_LOG(LS_VERBOSE) << "audioRawDataRecorder::Read";
  const uint32_t delay = StartDelayBytes();
  // Both FIFOs are trimmed alike: the media read after this one stays on
  // the same block of the mixes.
  const bool first = !reading_.exchange(true);
  if (first) {
    fifo_->KeepNewest(static_cast<int32_t>(delay));
    media_fifo()->KeepNewest(static_cast<int32_t>(delay));
  }
  const int read = fifo_->ReadBufferWithDelay(buffer, static_cast<int32_t>(length), delay);
  // What the block waited, smoothed: the levels step by whole blocks as the
  // two pumps' passes interleave, and the sender reports' clock, which
  // takes the capture time of the last block sent, would step with them.
  const int64_t bytes_per_second = 2 * static_cast<int64_t>(sample_rate_) * channels_;
  const int64_t fifo_ms = bytes_per_second > 0 ? 1000 * int64_t{fifo_->Length()} / bytes_per_second : 0;
  // A queue's level after a read leaves out when, within a block, its
  // writer came before the read: half a block on average, for the FIFO and
  // for the pushed stream before it.
  const double waited_ms =
      static_cast<double>(fifo_ms + upstream_queued_ms_.load() + 2 * kHalfBlockMs);
  queued_ms_ = first ? waited_ms : queued_ms_ + (waited_ms - queued_ms_) / kQueuedSmoothingBlocks;
  return read;
}

int audioRawDataRecorder::QueuedMs() const { return static_cast<int>(queued_ms_ + 0.5); }

int audioRawDataRecorder::MediaFeed::Read(void* buffer, size_t length) {
  return fifo_->ReadBufferWithDelay(buffer, static_cast<int32_t>(length),
                                    recorder_->StartDelayBytes());
}
