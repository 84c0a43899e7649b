#include "ua/provider/modules/audio_detect_out_stream.h"

#include <string.h>

#include "ua/provider/modules/audio_dump_file.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/voice_engine/include/voe_base.h"
#include "webrtc/voice_engine/include/voe_file.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace {

constexpr char kCaptureTestDumpPath[] = "/tmp/detectout.pcm";

// The recording codec of an engine mode: "L16" at the mode's layout.
webrtc::CodecInst RecordingCodec(int engine_mode) {
  webrtc::CodecInst codec = {100, "L16", 16000, 320, 1, 320000};
  switch (engine_mode) {
    case 16: codec = {100, "L16", 48000, 960, 1, 960000}; break;
    case 17: codec = {100, "L16", 48000, 960, 2, 960000}; break;
    case 0: codec = {100, "L16", 8000, 160, 1, 160000}; break;
    default: break;
  }
  return codec;
}

// The loop-back channel's PCM format by engine mode; 0 plays nothing back.
int LoopbackFormat(int engine_mode) {
  switch (engine_mode) {
    case 1: return webrtc::kFileFormatPcm16kHzFile;
    case 16:
    case 17: return webrtc::kFileFormatPcm48kHzFile;
    case 0: return webrtc::kFileFormatPcm8kHzFile;
    default: return 0;
  }
}

}  // namespace

audioDetectOutStream::audioDetectOutStream(rtc::Thread* worker)
    : worker_(worker),
      loopback_fifo_(std::make_shared<RingBuffer>()),
      loopback_stream_(loopback_fifo_) {
  RTC_LOG(LS_INFO) << "audioDetectOutStream::ctor";
  if (AudioDumpSwitch::IsAudioDumpEnabled()) {
    dump_ = OpenAudioDumpFile(kCaptureTestDumpPath);
    if (dump_) {
      RTC_LOG(LS_INFO) << "DUMP::detectout.pcm is stored in " << kCaptureTestDumpPath;
      RTC_LOG(LS_INFO) << "CREATE RESAMPLE FILE SUCCESS";
    }
  }
}

audioDetectOutStream::~audioDetectOutStream() {
  stop();
  if (dump_) {
    fclose(dump_);
    RTC_LOG(LS_INFO) << "CLOSE CONVERTER FILE SUCCESS";
  }
  RTC_LOG(LS_INFO) << "audioDetectOutStream::~dtor";
}

int audioDetectOutStream::start(int32_t playout_device, int32_t recording_device,
                                AudioDeviceTestObserver* observer, int32_t period_ms) {
  if (!observer || observer_) {
    RTC_LOG(LS_ERROR) << " failed to start audioDetectOutStream!";
    return -1;
  }
  playout_device_ = playout_device;
  recording_device_ = recording_device;
  period_ms_ = period_ms < 1 ? 200 : period_ms;
  last_report_ms_ = rtc::TimeMillis();
  observer_ = observer;
  const int result = worker_->Invoke<int>(RTC_FROM_HERE, [this] { return EngineStart_w(); });
  if (result != 0) observer_ = nullptr;
  return result;
}

int audioDetectOutStream::EngineStart_w() {
  voe_.engine = webrtc::VoiceEngine::Create();
  if (!voe_.engine) {
    RTC_LOG(LS_ERROR) << " outstream failed to create VoiceEngine!";
    return -2;
  }
  voe_.base = webrtc::VoEBase::GetInterface(voe_.engine);
  if (!voe_.base) {
    RTC_LOG(LS_ERROR) << " outstream failed to GetInterface VoEBase!";
    return -3;
  }
  if (voe_.base->Init2(playout_device_, recording_device_) != 0) {
    RTC_LOG(LS_ERROR) << " outstream failed to Init VoEBase!";
    return -4;
  }
  voe_.file = webrtc::VoEFile::GetInterface(voe_.engine);
  if (!voe_.file) {
    RTC_LOG(LS_ERROR) << " outstream failed to GetInterface VoEFile!";
    return -5;
  }
  const int engine_mode = webrtc::KivGlobalConfig::GetEngineMode();
  webrtc::CodecInst codec = RecordingCodec(engine_mode);
  if (voe_.file->StartRecordingMicrophone(this, &codec) != 0) {
    RTC_LOG(LS_ERROR) << " outstream failed to StartRecordingMicrophone VoEFile!";
    return -6;
  }
  voe_.recording_microphone = true;
  RTC_LOG(LS_INFO) << " audioDetectOutStream::start succ callback inv:" << period_ms_;
  voe_.channel = voe_.base->CreateChannel();
  if (voe_.channel == -1) {
    RTC_LOG(LS_ERROR) << " instream failed to create channel VoEFile!";
    return -7;
  }
  if (voe_.base->StartPlayout(voe_.channel) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayout VoEFile!";
    return -8;
  }
  const int format = LoopbackFormat(engine_mode);
  if (format == 0) return 0;
  if (voe_.file->StartPlayingFileLocally(voe_.channel, &loopback_stream_,
                                     static_cast<webrtc::FileFormats>(format), 1.0f, 0, 0) != 0) {
    RTC_LOG(LS_ERROR) << " instream failed to StartPlayingFileLocally VoEFile!";
    return -9;
  }
  return 0;
}

int audioDetectOutStream::stop() {
  RTC_LOG(LS_INFO) << " audioDetectOutStream::stop enter!";
  worker_->Invoke<void>(RTC_FROM_HERE, [this] { voe_.TearDown(); });
  observer_ = nullptr;
  RTC_LOG(LS_INFO) << " audioDetectOutStream::stop leave succ!";
  return 0;
}

int audioDetectOutStream::SetAudioRecordLevel(int32_t level) {
  return worker_->Invoke<int>(RTC_FROM_HERE,
                              [this, level] { return voe_.SetPlaybackLevel(level); });
}

bool audioDetectOutStream::Write(const void* bytes, size_t length) {
  level_meter_.ComputeLevel(static_cast<const int16_t*>(bytes), length);
  AudioDeviceTestObserver* observer = observer_;
  const int64_t now = rtc::TimeMillis();
  // Advanced by one period per report: a late frame does not shift the schedule.
  if (observer && now - last_report_ms_ >= period_ms_) {
    last_report_ms_ += period_ms_;
    const int level = level_meter_.Level();
    if (report_count_++ % 64 == 0) RTC_LOG(LS_INFO) << " audio_test record level:" << level;
    observer->OnAudioDeviceRecordLevel(level);
  }
  if (webrtc::KivGlobalConfig::GetEarback())
    loopback_fifo_->WriteBuffer(bytes, static_cast<int32_t>(length));
  if (dump_ && AudioDumpSwitch::IsAudioDumpEnabled()) {
    fwrite(bytes, 1, length, dump_);
    fflush(dump_);
  }
  return true;
}
