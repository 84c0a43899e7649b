#include "webrtc/voice_engine/output_mixer.h"

#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice_engine/recording_format.h"

namespace webrtc {

namespace {

constexpr int32_t kErrorBadArgument = 8005;
constexpr int32_t kErrorFileStart = 10016;
constexpr int32_t kErrorBadCompression = 10021;
constexpr int32_t kErrorStopRecording = 8030;

}  // namespace

std::unique_ptr<OutputMixer> OutputMixer::Create(uint32_t instance_id) {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((instance_id << 16) + 99),
             "OutputMixer::Create(instanceId=%d)", instance_id);
  std::unique_ptr<AudioConferenceMixer> mixer =
      AudioConferenceMixer::Create(static_cast<int>(instance_id));
  if (!mixer) return nullptr;
  return std::unique_ptr<OutputMixer>(new OutputMixer(instance_id, std::move(mixer)));
}

OutputMixer::OutputMixer(uint32_t instance_id, std::unique_ptr<AudioConferenceMixer> mixer)
    : instance_id_(instance_id), mixer_(std::move(mixer)) {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "OutputMixer::OutputMixer() - ctor");
  if (mixer_->RegisterMixedStreamReceiver(this) == -1) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(),
               "OutputMixer::OutputMixer() failed to register mixercallbacks");
  }
}

OutputMixer::~OutputMixer() {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "OutputMixer::~OutputMixer() - dtor");
  {
    rtc::CritScope lock(&file_lock_);
    if (output_file_recorder_) {
      output_file_recorder_->RegisterModuleFileCallback(nullptr);
      output_file_recorder_->StopRecording();
    }
  }
  mixer_->UnRegisterMixedStreamReceiver();
}

int32_t OutputMixer::SetEngineInformation(VoiceStatistics* engine_statistics) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "OutputMixer::SetEngineInformation()");
  engine_statistics_ = engine_statistics;
  return 0;
}

int32_t OutputMixer::SetAudioProcessingModule(AudioProcessing* audio_processing_module) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "OutputMixer::SetAudioProcessingModule(audioProcessingModule=0x%p)",
             audio_processing_module);
  audio_processing_ = audio_processing_module;
  return 0;
}

int32_t OutputMixer::SetMixabilityStatus(MixerParticipant* participant, bool mixable) {
  return mixer_->SetMixable(participant, mixable);
}

int32_t OutputMixer::SetAnonymousMixabilityStatus(MixerParticipant* participant, bool mixable) {
  return mixer_->SetAnonymous(participant, mixable);
}

int32_t OutputMixer::MixActiveChannels() {
  mixer_->Process();
  return 0;
}

void OutputMixer::NewMixedAudio(int32_t id, const AudioFrame& general_audio_frame,
                                const AudioFrame** /*unique_audio_frames*/, uint32_t size) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(), "OutputMixer::NewMixedAudio(id=%d, size=%u)", id,
             size);
  mixed_frame_.CopyFrom(general_audio_frame);
  mixed_frame_.id_ = id;
}

int32_t OutputMixer::DoOperationsOnCombinedSignal(bool feed_data_to_apm) {
  if (mixed_frame_.sample_rate_hz_ != mixing_frequency_hz_) {
    Trace::Add(kTraceStateInfo, kTraceVoice, TraceId(),
               "OutputMixer::DoOperationsOnCombinedSignal() => mixing frequency = %d",
               mixed_frame_.sample_rate_hz_);
    mixing_frequency_hz_ = mixed_frame_.sample_rate_hz_;
  }
  if (feed_data_to_apm && audio_processing_ &&
      audio_processing_->ProcessReverseStream(&mixed_frame_) != 0) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "AudioProcessingModule::ProcessReverseStream() => error");
  }
  return 0;
}

int OutputMixer::GetMixedAudio(int sample_rate_hz, size_t num_channels, AudioFrame* frame) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "OutputMixer::GetMixedAudio(sample_rate_hz=%d, num_channels=%zu)", sample_rate_hz,
             num_channels);
  {
    rtc::CritScope lock(&file_lock_);
    if (output_file_recording_ && output_file_recorder_) {
      output_file_recorder_->RecordAudioToFile(mixed_frame_);
    }
  }
  frame->num_channels_ = num_channels;
  frame->sample_rate_hz_ = sample_rate_hz;
  RemixAndResample(mixed_frame_, &resampler_, frame);
  const int percent = playout_volume_percent_.load();
  if (percent >= 0 && percent <= 400 && percent != 100) {
    ScaleWithPercent(frame->mutable_data(), frame->num_channels_ * frame->samples_per_channel_,
                     percent);
  }
  return 0;
}

int OutputMixer::StartRecordingPlayout(const char* file_name, const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(),
             "OutputMixer::StartRecordingPlayout(fileName=%s)", file_name);
  return StartRecording(file_name, nullptr, codec_inst);
}

int OutputMixer::StartRecordingPlayout(OutStream* stream, const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "OutputMixer::StartRecordingPlayout()");
  return StartRecording(nullptr, stream, codec_inst);
}

int OutputMixer::StartRecording(const char* file_name, OutStream* stream,
                                const CodecInst* codec_inst) {
  rtc::CritScope lock(&file_lock_);
  if (output_file_recording_) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "StartRecordingPlayout() is already recording");
    return 0;
  }
  if (codec_inst) {
    const bool channels_ok = stream ? codec_inst->channels == 1
                                    : (codec_inst->channels == 1 || codec_inst->channels == 2);
    if (!channels_ok) {
      if (engine_statistics_) {
        engine_statistics_->SetLastError(kErrorBadCompression, kTraceError,
                                         "StartRecordingPlayout() invalid compression");
      }
      return -1;
    }
  }
  const RecordingFormat recording = RecordingFormatFor(codec_inst);
  if (output_file_recorder_) {
    output_file_recorder_->RegisterModuleFileCallback(nullptr);
    output_file_recorder_.reset();
  }
  output_file_recorder_ = FileRecorder::CreateFileRecorder(instance_id_, recording.format);
  if (!output_file_recorder_) {
    if (engine_statistics_) {
      engine_statistics_->SetLastError(kErrorBadArgument, kTraceError,
                                       "StartRecordingPlayout() fileRecorder format isnot correct");
    }
    return -1;
  }
  const int started =
      file_name ? output_file_recorder_->StartRecordingAudioFile(file_name, recording.codec, 0)
                : output_file_recorder_->StartRecordingAudioFile(stream, recording.codec, 0);
  if (started != 0) {
    if (engine_statistics_) {
      engine_statistics_->SetLastError(kErrorFileStart, kTraceError,
                                       "StartRecordingAudioFile() failed to start file recording");
    }
    output_file_recorder_->StopRecording();
    output_file_recorder_.reset();
    return -1;
  }
  output_file_recorder_->RegisterModuleFileCallback(this);
  output_file_recording_ = true;
  return 0;
}

int OutputMixer::StopRecordingPlayout() {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "OutputMixer::StopRecordingPlayout()");
  rtc::CritScope lock(&file_lock_);
  if (!output_file_recording_) {
    Trace::Add(kTraceError, kTraceVoice, TraceId(), "StopRecordingPlayout() file isnot recording");
    return -1;
  }
  if (output_file_recorder_->StopRecording() != 0) {
    if (engine_statistics_) {
      engine_statistics_->SetLastError(kErrorStopRecording, kTraceError,
                                       "StopRecording(), could not stop recording");
    }
    return -1;
  }
  output_file_recorder_->RegisterModuleFileCallback(nullptr);
  output_file_recorder_.reset();
  output_file_recording_ = false;
  return 0;
}

int OutputMixer::RegistDataOberver(int type, AudioDeviceDataObserver* observer) {
  RTC_CHECK(observer);
  return mixer_->RegistDataOberver(type, observer);
}

int OutputMixer::UnRegistDataOberver(int type) { return mixer_->UnRegistDataOberver(type); }

void OutputMixer::PlayNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "OutputMixer::PlayNotification(id=%d, durationMs=%d)", id, duration_ms);
}

void OutputMixer::RecordNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "OutputMixer::RecordNotification(id=%d, durationMs=%d)", id, duration_ms);
}

void OutputMixer::PlayFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "OutputMixer::PlayFileEnded(id=%d)", id);
}

void OutputMixer::RecordFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "OutputMixer::RecordFileEnded(id=%d)", id);
  rtc::CritScope lock(&file_lock_);
  output_file_recording_ = false;
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "OutputMixer::RecordFileEnded() =>output file recorder module is shutdown");
}

}  // namespace webrtc
