/*
 * Turns each captured block into the audio that is sent. PrepareDemux carries audio_frame_ through
 * a fixed chain of conversion, cleaning, effects, volume, muting, recording, file mixing and added
 * media, and DistributeToChannels then hands the finished frame to the sending channels, so it has
 * to run after PrepareDemux. API calls start and stop players and recorders in between: file_lock_
 * guards these and the media source, effect_lock_ the effect handles and their settings. The
 * playing and recording flags are also read without the lock, as a quick test before it is taken.
 */
#include "webrtc/voice_engine/transmit_mixer.h"

#include <math.h>

#include <algorithm>

#include "sound_effect/sound_effect.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice_engine/recording_format.h"

namespace webrtc {

namespace {

// Added to the instance id so that a notification tells which object sent it: for instance 2 the
// player is 1026, the recorder 1027 and the call recorder 1028. RecordFileEnded relies on these
// values.
constexpr uint32_t kFilePlayerIdOffset = 1024;
constexpr uint32_t kFileRecorderIdOffset = 1025;
constexpr uint32_t kFileCallRecorderIdOffset = 1026;
// Rate of handles made by a setter before the block format is known; ProcessSoundEffects replaces
// them when the real format differs.
constexpr uint32_t kDefaultEffectRate = 16000;

constexpr int32_t kErrorBadArgument = 8005;
constexpr int32_t kErrorAlreadyPlaying = 8020;
constexpr int32_t kErrorStopRecording = 8030;
constexpr int32_t kErrorObserverAlreadyEnabled = 8088;
constexpr int32_t kErrorFileStart = 10016;
constexpr int32_t kErrorBadCompression = 10021;
constexpr int32_t kErrorStopPlaying = 10031;

}  // namespace

std::unique_ptr<TransmitMixer> TransmitMixer::Create(uint32_t instance_id) {
  // No object exists yet, so the trace id is worked out from the argument: instance 2 gives
  // 131171.
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((instance_id << 16) + 99),
             "TransmitMixer::Create(instanceId=%d)", instance_id);
  return std::unique_ptr<TransmitMixer>(new TransmitMixer(instance_id));
}

TransmitMixer::TransmitMixer(uint32_t instance_id) : instance_id_(instance_id) {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "TransmitMixer::TransmitMixer() - ctor");
}

TransmitMixer::~TransmitMixer() {
  Trace::Add(kTraceMemory, kTraceVoice, TraceId(), "TransmitMixer::~TransmitMixer() - dtor");
  {
    rtc::CritScope lock(&file_lock_);
    // Callbacks are removed before stopping, so that a stop cannot notify an object that is being
    // destroyed. The block ends before effect_lock_ is taken, so the two locks are never held
    // together here.
    for (std::unique_ptr<FileRecorder>* recorder : {&file_recorder_, &file_call_recorder_}) {
      if (*recorder) {
        (*recorder)->RegisterModuleFileCallback(nullptr);
        (*recorder)->StopRecording();
      }
    }
    if (file_player_) {
      file_player_->RegisterModuleFileCallback(nullptr);
      file_player_->StopPlayingFile();
    }
  }
  rtc::CritScope lock(&effect_lock_);
  DestroyEffectHandlesLocked();
}

// Before SetEngineInformation has supplied the statistics, the error goes to the trace instead of
// being lost.
void TransmitMixer::SetLastError(int32_t code, TraceLevel level, const char* text) const {
  if (engine_statistics_) {
    engine_statistics_->SetLastError(code, level, text);
  } else {
    Trace::Add(level, kTraceVoice, TraceId(), "%s (error=%d)", text, code);
  }
}

int32_t TransmitMixer::SetEngineInformation(ProcessThread* process_thread,
                                            VoiceStatistics* engine_statistics,
                                            CaptureChannelList* channel_manager) {
  // The pointers are kept, not owned. A null channel_manager is allowed: the code that walks the
  // channels checks for it.
  process_thread_ = process_thread;
  engine_statistics_ = engine_statistics;
  channel_manager_ = channel_manager;
  return 0;
}

int32_t TransmitMixer::SetAudioProcessingModule(AudioProcessing* audio_processing_module) {
  audio_processing_ = audio_processing_module;
  return 0;
}

int TransmitMixer::RegisterVoiceEngineObserver(VoiceEngineObserver* observer) {
  rtc::CritScope lock(&callback_lock_);
  // Only one observer is held; a second registration fails and leaves the first in place.
  if (voice_engine_observer_) {
    SetLastError(kErrorObserverAlreadyEnabled, kTraceError,
                 "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  voice_engine_observer_ = observer;
  return 0;
}

// Works out the highest rate and channel count that sending needs. The engine mode sets a floor
// and each sending channel can only raise it: mode 1 with one channel sending at 48000 gives
// 48000, mode 17 gives two channels even when nothing is sending. Both outputs are set in every
// case, also without a channel list.
void TransmitMixer::GetSendCodecInfo(int* max_sample_rate, size_t* max_channels) const {
  *max_sample_rate = 8000;
  *max_channels = 1;
  switch (KivGlobalConfig::GetEngineMode()) {
    case 1:
      *max_sample_rate = 16000;
      break;
    case 16:
      *max_sample_rate = 48000;
      break;
    case 17:
      *max_sample_rate = 48000;
      *max_channels = 2;
      break;
    default:
      break;
  }
  if (!channel_manager_) return;
  channel_manager_->ForEachCaptureChannel([&](CaptureChannel& channel) {
    CodecInst codec;
    // A channel that is not sending, or has no send codec to report, does not affect the result.
    if (channel.Sending() && channel.GetSendCodec(&codec) == 0) {
      *max_sample_rate = std::max(*max_sample_rate, codec.plfreq);
      *max_channels = std::max(*max_channels, codec.channels);
    }
    return true;
  });
}

// Runs once per captured block and leaves the block to be sent in audio_frame_. The order of the
// stages decides what the recording, the tap and the cleaning each get to hear, so moving one
// changes more than its own result.
int32_t TransmitMixer::PrepareDemux(const void* audio_samples, size_t samples_per_channel,
                                    size_t num_channels, uint32_t samples_per_sec,
                                    uint16_t total_delay_ms, int32_t clock_drift,
                                    uint16_t current_mic_level, bool key_pressed) {
  Trace::Add(kTraceStream, kTraceVoice, TraceId(),
             "TransmitMixer::PrepareDemux(nSamples=%zu, nChannels=%zu, samplesPerSec=%u, "
             "totalDelayMS=%u, clockDrift=%d, currentMicLevel=%u)",
             samples_per_channel, num_channels, samples_per_sec, total_delay_ms, clock_drift,
             current_mic_level);
  int codec_rate;
  size_t codec_channels;
  GetSendCodecInfo(&codec_rate, &codec_channels);
  stereo_codec_ = codec_channels == 2;

  // The lowest of the four rates that loses nothing of the codec's: 12000 gives 16000 and 44100
  // gives 48000. A codec rate above 48000 matches none of them and keeps the 48000 set here.
  int frame_rate = 48000;
  for (int native : {8000, 16000, 32000, 48000}) {
    if (native >= codec_rate) {
      frame_rate = native;
      break;
    }
  }
  // Rate and channels are the target format for RemixAndResample, so they are set before the call.
  // The smaller channel count wins: a mono microphone stays mono even for a stereo codec.
  audio_frame_.sample_rate_hz_ = frame_rate;
  audio_frame_.num_channels_ = std::min(codec_channels, num_channels);
  audio_frame_.capture_time_ms_ = Clock::GetRealTimeClock()->TimeInMilliseconds();
  RemixAndResample(static_cast<const int16_t*>(audio_samples), samples_per_channel, num_channels,
                   static_cast<int>(samples_per_sec), &resampler_, &audio_frame_);

  // The call's capture is cleaned once per block. The application's pushed
  // stream is its microphone (the device captures nothing of its own): it is
  // cleaned after it has been mixed in. Without it the device's block is
  // cleaned here, and a file played as microphone is media, mixed in after
  // the cleaning and sent as it is.
  const bool playing = file_playing_;
  // The flags are read once and the copies used for the rest of the block. PlayFileEnded can clear
  // them meanwhile, and rereading could clean a block twice or not at all.
  const bool pushed_capture = playing && played_stream_is_capture_;
  const CaptureStreamState state{total_delay_ms, clock_drift, current_mic_level, key_pressed};
  if (!pushed_capture) ProcessAudio(state);

  ProcessSoundEffects();

  if (swap_stereo_channels_ && stereo_codec_) AudioFrameOps::SwapStereoChannels(&audio_frame_);

  // Loaded once, so the range check and the scaling see the same value. 100 needs no work, and
  // values outside 0 to 400, such as 401, leave the samples alone.
  const int volume = capture_volume_percent_.load();
  if (volume >= 0 && volume <= 400 && volume != 100) {
    ScaleWithPercent(audio_frame_.mutable_data(),
                     audio_frame_.samples_per_channel_ * audio_frame_.num_channels_, volume);
  }

  if (channel_manager_) {
    channel_manager_->ForEachCaptureChannel([&](CaptureChannel& channel) {
      // The frame is shared by all channels, so the first one with its input muted silences it for
      // everyone and ends the walk. A file played as microphone is mixed in later and is still
      // heard.
      if (!channel.InputMute()) return true;
      audio_frame_.Mute();
      return false;
    });
  }

  // The flag spares the lock when nothing is recorded. The recorder is checked again under the
  // lock because a stop may have come in between. At this point the frame holds no played file or
  // added media yet, so neither is recorded.
  if (file_recording_) {
    rtc::CritScope lock(&file_lock_);
    if (!file_recorder_) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "TransmitMixer::RecordAudioToFile() filerecorder doesnotexist");
    } else if (file_recorder_->RecordAudioToFile(audio_frame_) != 0) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "TransmitMixer::RecordAudioToFile() file recordingfailed");
    }
  }

  // The inner tap keeps the microphone unless the external PCM is recorded.
  if (playing && !external_pcm_recording_) tap_frame_.CopyFrom(audio_frame_);
  if (playing) {
    // The result is not needed: when there is no player or the read fails, audio_frame_ still
    // holds the microphone block.
    MixOrReplaceAudioWithFile(frame_rate);
    if (pushed_capture) {
      // The pushed stream is the microphone: its block was captured when it
      // was pushed, before the queues it waited in on its way here.
      audio_frame_.capture_time_ms_ -= PlayedStreamQueuedMs();
      ProcessAudio(state);
    }
  }
  // Placed after both possible cleaning steps, so this media is never run through the audio
  // processing module.
  AddProcessedMedia();
  // With external PCM recording on, the tap gets the finished block, including the file and the
  // added media. This copy also replaces the muting done when a file takes the microphone's place.
  if (playing && external_pcm_recording_) tap_frame_.CopyFrom(audio_frame_);

  // Measured last, so the level is that of the audio actually sent, not of the microphone alone.
  audio_level_.ComputeLevel(audio_frame_);
  return 0;
}

// Passes the block's delay, drift, microphone level and key state to the module before
// ProcessStream, which uses them for this block. PrepareDemux calls it at one of two places,
// depending on whether the pushed stream is the capture.
void TransmitMixer::ProcessAudio(const CaptureStreamState& state) {
  // A muted frame (its input muted, nothing played into it) stays the shared
  // silence: the module would write it.
  if (!audio_processing_ || audio_frame_.muted()) return;
  // The delay is clamped by the module (a warning) and the frame processed.
  audio_processing_->set_stream_delay_ms(state.total_delay_ms);
  EchoCancellation* echo_cancellation = audio_processing_->echo_cancellation();
  if (echo_cancellation->IsDriftCompensationEnabled()) {
    echo_cancellation->SetStreamDriftSamples(state.clock_drift);
  }
  audio_processing_->gain_control()->set_stream_analog_level(state.mic_level);
  audio_processing_->set_stream_key_pressed(state.key_pressed);
  const int error = audio_processing_->ProcessStream(&audio_frame_);
  // The processed frame holds what came in that long before.
  audio_frame_.capture_time_ms_ -= audio_processing_->capture_delay_ms();
  // A failure is only traced; the block goes on through the chain and is still sent.
  if (error != 0) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "AudioProcessing::ProcessStream() => error=%d", error);
  }
}

// Applies the voice effects in place. The handles work at a fixed rate and channel count, so they
// are rebuilt when the frame's format has changed, for instance from the initial 16000 mono to
// 48000 stereo.
void TransmitMixer::ProcessSoundEffects() {
  rtc::CritScope lock(&effect_lock_);
  // With every effect off the handles are not even compared with the format; they catch up on the
  // first block after one is switched on.
  if (!voice_changer_on_ && !reverb_on_ && !pitch_on_) return;
  const uint32_t rate = static_cast<uint32_t>(audio_frame_.sample_rate_hz_);
  const size_t channels = audio_frame_.num_channels_;
  if (rate != effect_sample_rate_ || channels != effect_channels_) {
    // Handles are first made by the setters. If that failed there is nothing to rebuild, and the
    // audio passes unchanged.
    if (effects_[0] == nullptr) return;
    EnsureEffectHandlesLocked(rate, channels);
  }
  // A muted frame stays muted: its shared silence is not processed.
  if (audio_frame_.muted() || effects_[0] == nullptr) return;
  const int count = static_cast<int>(audio_frame_.samples_per_channel_);
  int16_t* samples = audio_frame_.mutable_data();
  int produced = 0;
  if (channels == 1) {
    SoundEffect_Process(effects_[0], samples, count, samples, &produced);
    return;
  }
  // Stereo: each channel through its own handle, de-interleaved.
  for (int i = 0; i < count; ++i) {
    left_[i] = samples[2 * i];
    right_[i] = samples[2 * i + 1];
  }
  SoundEffect_Process(effects_[0], left_, count, left_, &produced);
  SoundEffect_Process(effects_[1], right_, count, right_, &produced);
  for (int i = 0; i < count; ++i) {
    samples[2 * i] = left_[i];
    samples[2 * i + 1] = right_[i];
  }
}

// Makes one handle per channel, at most two, for the given format; existing handles that fit are
// kept. The caller holds effect_lock_.
void TransmitMixer::EnsureEffectHandlesLocked(uint32_t sample_rate, size_t channels) {
  if (effects_[0] && sample_rate == effect_sample_rate_ && channels == effect_channels_) return;
  DestroyEffectHandlesLocked();
  for (size_t ch = 0; ch < std::min<size_t>(channels, 2); ++ch) {
    effects_[ch] = SoundEffect_Create(sample_rate);
    if (!effects_[ch]) {
      // All or nothing: when the second handle cannot be made the first goes too, so a stereo
      // frame never finds only one.
      DestroyEffectHandlesLocked();
      return;
    }
    // A new handle starts with every switch off: it gets the settings made so far.
    ApplySettingsLocked(effects_[ch]);
  }
  // Recorded only once every handle exists. After a failure both stay 0, as
  // DestroyEffectHandlesLocked left them.
  effect_sample_rate_ = sample_rate;
  effect_channels_ = std::min<size_t>(channels, 2);
}

void TransmitMixer::DestroyEffectHandlesLocked() {
  // The loop variable refers to the array slot itself, so setting it to null clears the member and
  // a second call finds nothing to destroy. The stored settings are left alone and go into the
  // next handles.
  for (SoundEffect*& handle : effects_) {
    if (handle) SoundEffect_Destroy(handle);
    handle = nullptr;
  }
  effect_sample_rate_ = 0;
  effect_channels_ = 0;
}

// Brings a new handle up to the stored settings. Modes of 0 and a neutral pitch are skipped
// because they match a new handle's state.
void TransmitMixer::ApplySettingsLocked(SoundEffect* handle) {
  if (effect_settings_.voice_changer_mode != 0) {
    SoundEffect_SetVoiceChangerPreMode(handle,
                                       static_cast<uint32_t>(effect_settings_.voice_changer_mode));
  }
  if (effect_settings_.reverb_mode != 0) {
    SoundEffect_SetReverbPreMode(handle, static_cast<uint32_t>(effect_settings_.reverb_mode));
  }
  if (pitch_on_) SoundEffect_SetPitch(handle, effect_settings_.pitch);
  for (const auto& param : effect_settings_.reverb_params) {
    SoundEffect_SetReverbParamType(handle, param.first, param.second);
  }
}

// Stores the mode besides setting it on the live handles, since a format change replaces those and
// ApplySettingsLocked has only the stored values to go by. Mode 0 switches the reverb off.
void TransmitMixer::SetAudioEffectReverbMode(int mode) {
  rtc::CritScope lock(&effect_lock_);
  if (!effects_[0]) EnsureEffectHandlesLocked(kDefaultEffectRate, 1);
  reverb_on_ = mode != 0;
  effect_settings_.reverb_mode = mode;
  for (SoundEffect* handle : effects_) {
    if (handle) SoundEffect_SetReverbPreMode(handle, static_cast<uint32_t>(mode));
  }
  RTC_LOG(LS_INFO) << "[audio]:SetAudioEffectReverbMode:mode:" << mode;
}

void TransmitMixer::SetVoiceChangerPreMode(int mode) {
  rtc::CritScope lock(&effect_lock_);
  // Before the first block the format is unknown, so a mono handle at the default rate takes its
  // place; SetVoiceChangerPreMode does not wait for audio.
  if (!effects_[0]) EnsureEffectHandlesLocked(kDefaultEffectRate, 1);
  voice_changer_on_ = mode != 0;
  effect_settings_.voice_changer_mode = mode;
  for (SoundEffect* handle : effects_) {
    if (handle) SoundEffect_SetVoiceChangerPreMode(handle, static_cast<uint32_t>(mode));
  }
  RTC_LOG(LS_INFO) << "[audio]:SetVoiceChangerPreMode:mode:" << mode;
}

void TransmitMixer::SetPitchValue(double value) {
  rtc::CritScope lock(&effect_lock_);
  if (!effects_[0]) EnsureEffectHandlesLocked(kDefaultEffectRate, 1);
  // 1.0 leaves the pitch as it is, and anything closer to it than 0.01 counts as off: 1.005 is
  // off, 1.05 is on. The value still goes to the live handles, which may be running for another
  // effect.
  pitch_on_ = static_cast<float>(fabs(value - 1.0)) >= 0.01f;
  effect_settings_.pitch = value;
  for (SoundEffect* handle : effects_) {
    if (handle) SoundEffect_SetPitch(handle, value);
  }
  RTC_LOG(LS_INFO) << "[audio]:SetPitchValue:value:" << value;
}

void TransmitMixer::SetAudioEffectReverbParamType(int type, float value) {
  rtc::CritScope lock(&effect_lock_);
  // Unlike the mode setters this one makes no handle: a parameter set before any handle exists is
  // dropped, not kept for later. It does not switch the reverb on either.
  if (!effects_[0]) return;
  // Kept per type, so a later value for the same type replaces the earlier one.
  effect_settings_.reverb_params[type] = value;
  for (SoundEffect* handle : effects_) {
    if (handle) SoundEffect_SetReverbParamType(handle, type, value);
  }
  RTC_LOG(LS_INFO) << "[audio]:SetAudioEffectReverbParamType:mode:" << type << "value:" << value;
}

void TransmitMixer::DistributeToChannels() {
  if (!channel_manager_) return;
  // Each sending channel encodes the same finished frame; channels that are not sending are passed
  // over.
  channel_manager_->ForEachCaptureChannel([&](CaptureChannel& channel) {
    if (channel.Sending()) channel.EncodeCapturedFrame(audio_frame_);
    return true;
  });
}

int32_t TransmitMixer::StopSend() {
  // Without this the last block's level would still be reported after sending has stopped.
  audio_level_.Clear();
  return 0;
}

// While a file plays, audio_frame_ already contains it, so the separate copy is returned. The
// reference is to a member that the next PrepareDemux overwrites.
const AudioFrame& TransmitMixer::GetCaptureTapAudioFrame() const {
  return file_playing_ ? tap_frame_ : audio_frame_;
}

// Reads 10 ms from the player at the frame's rate and either adds it to the microphone or takes
// its place. Returns -1 without touching the frame when there is no player or the read fails.
int32_t TransmitMixer::MixOrReplaceAudioWithFile(int mixing_frequency) {
  size_t file_samples = 0;
  size_t file_channels = 1;
  {
    // The lock covers only the use of the player. The samples have been copied to file_buffer_ by
    // the time it is released, so a stop during the mixing does no harm.
    rtc::CritScope lock(&file_lock_);
    if (!file_player_) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "TransmitMixer::MixOrReplaceAudioWithFile()fileplayer doesnot exist");
      return -1;
    }
    if (file_player_->Get10msAudioFromFile(file_buffer_, &file_samples, mixing_frequency) == -1) {
      Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
                 "TransmitMixer::MixOrReplaceAudioWithFile() file mixing failed");
      return -1;
    }
    CodecInst codec;
    file_player_->AudioCodec(&codec);
    // Any channel count other than 2 is treated as mono in the sample counts below.
    file_channels = codec.channels == 2 ? 2 : 1;
  }
  // At the end of the file nothing replaces the microphone: an empty frame
  // would reach the encoders.
  if (file_samples == 0) return 0;
  const bool mix = mix_file_with_microphone_;
  if (!first_mix_logged_) {
    first_mix_logged_ = true;
    RTC_LOG(LS_INFO) << "First time MixOrReplaceAudioWithFile: " << mix;
  }
  if (mix) {
    int codec_rate;
    size_t codec_channels;
    GetSendCodecInfo(&codec_rate, &codec_channels);
    // A mono microphone is widened first when the codec sends stereo, so that a stereo file keeps
    // its two sides in the mix.
    if (audio_frame_.num_channels_ == 1 && codec_channels == 2) {
      AudioFrameOps::FrameMonoToStereo(&audio_frame_);
    }
    // No more file samples than the frame holds per channel.
    file_samples = std::min(file_samples, audio_frame_.samples_per_channel_);
    // The last argument counts samples over all file channels: a stereo file at 48 kHz passes 2 *
    // 480 = 960.
    MixWithSat(audio_frame_.mutable_data(), static_cast<int>(audio_frame_.num_channels_),
               file_buffer_, static_cast<int>(file_channels), file_channels * file_samples);
  } else {
    // The frame takes over the file's channel count as well, so a stereo file makes it stereo
    // whatever the microphone was.
    audio_frame_.UpdateFrame(0xFFFFFFFF, file_buffer_, file_samples, mixing_frequency,
                             AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown, file_channels);
    audio_frame_.id_ = -1;
    // The microphone is not sent in this mode, so the tap falls silent too, overriding the copy
    // PrepareDemux took just before this call.
    tap_frame_.Mute();
  }
  return 0;
}

// Mixes one 10 ms block of the media source into the finished frame. The lock is held throughout,
// so the source cannot be exchanged during a read.
void TransmitMixer::AddProcessedMedia() {
  rtc::CritScope lock(&file_lock_);
  if (!media_source_) return;
  const size_t channels = media_source_->PcmChannels() == 2 ? 2 : 1;
  const size_t samples = static_cast<size_t>(media_rate_ / 100);
  // A 48000 stereo source needs 480 * 2 * 2 = 1920 bytes. A block larger than the buffer, or a
  // rate below 100 that gives no samples, is skipped by the next check.
  const size_t bytes = samples * channels * sizeof(int16_t);
  if (samples == 0 || bytes > sizeof(media_buffer_)) return;
  // A short read, as at the end of the source, is dropped whole rather than padded.
  if (media_source_->Read(media_buffer_, bytes) != static_cast<int>(bytes)) return;
  // The media is converted to the format of the outgoing frame, so the two can be added sample by
  // sample.
  media_frame_.sample_rate_hz_ = audio_frame_.sample_rate_hz_;
  media_frame_.num_channels_ = audio_frame_.num_channels_;
  RemixAndResample(media_buffer_, samples, channels, media_rate_, &media_resampler_, &media_frame_);
  if (media_frame_.muted()) return;
  MixWithSat(audio_frame_.mutable_data(), static_cast<int>(audio_frame_.num_channels_),
             media_frame_.data(), static_cast<int>(media_frame_.num_channels_),
             media_frame_.num_channels_ * std::min(media_frame_.samples_per_channel_,
                                                   audio_frame_.samples_per_channel_));
}

// The source is not owned. Reads happen under the same lock, so after a call with null has
// returned, the previous source is no longer used here and its owner may release it.
void TransmitMixer::SetProcessedMediaSource(InStream* source, int sample_rate) {
  rtc::CritScope lock(&file_lock_);
  media_source_ = source;
  media_rate_ = source ? sample_rate : 0;
  RTC_LOG(LS_INFO) << "TransmitMixer: media added after the cleaning: " << (source != nullptr)
                   << ", rate " << media_rate_;
}

int TransmitMixer::StartPlayingFileAsMicrophone(const char* file_name, bool loop,
                                                FileFormats format, int start_position,
                                                float volume_scaling, int stop_position,
                                                const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(),
             "TransmitMixer::StartPlayingFileAsMicrophone(fileNameUTF8[]=%s,loop=%d, format=%d, "
             "volumeScaling=%5.3f, startPosition=%d, stopPosition=%d)",
             file_name, loop, format, volume_scaling, start_position, stop_position);
  return StartPlaying(file_name, nullptr, loop, format, start_position, volume_scaling,
                      stop_position, codec_inst);
}

int TransmitMixer::StartPlayingFileAsMicrophone(InStream* stream, FileFormats format,
                                                int start_position, float volume_scaling,
                                                int stop_position, const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(),
             "TransmitMixer::StartPlayingFileAsMicrophone(format=%d, volumeScaling=%5.3f, "
             "startPosition=%d, stopPosition=%d)",
             format, volume_scaling, start_position, stop_position);
  if (stream == nullptr) {
    SetLastError(kErrorFileStart, kTraceError,
                 "StartPlayingFileAsMicrophone() NULL as input stream");
    return -1;
  }
  // A stream is never looped, hence the fixed false.
  return StartPlaying(nullptr, stream, false, format, start_position, volume_scaling, stop_position,
                      codec_inst);
}

// Common to both overloads: a non-null file_name selects the file, otherwise the stream is played.
int TransmitMixer::StartPlaying(const char* file_name, InStream* stream, bool loop,
                                FileFormats format, int start_position, float volume_scaling,
                                int stop_position, const CodecInst* codec_inst) {
  RTC_LOG(LS_INFO) << "TransmitMixer::StartPlayingFileAsMicrophone, _filePlaying = "
                   << file_playing_.load();
  if (file_playing_) {
    // The request still returns 0 and the current playback goes on; only the last error, at
    // warning level, shows that the new file was not started.
    SetLastError(kErrorAlreadyPlaying, kTraceWarning,
                 "StartPlayingFileAsMicrophone() is already playing");
    return 0;
  }
  rtc::CritScope lock(&file_lock_);
  // A player whose file came to its end is still here, because PlayFileEnded clears the flags but
  // not the player.
  if (file_player_) {
    file_player_->RegisterModuleFileCallback(nullptr);
    file_player_.reset();
  }
  file_player_ = FilePlayer::CreateFilePlayer(instance_id_ + kFilePlayerIdOffset, format);
  if (!file_player_) {
    SetLastError(kErrorBadArgument, file_name ? kTraceError : kTraceWarning,
                 "StartPlayingFileAsMicrophone() filePlayer format isnot correct");
    return -1;
  }
  const uint32_t start = static_cast<uint32_t>(start_position);
  const uint32_t stop = static_cast<uint32_t>(stop_position);
  const int started = file_name ? file_player_->StartPlayingFile(
                                      file_name, loop, start, volume_scaling, 0, stop, codec_inst)
                                : file_player_->StartPlayingFile(stream, start, volume_scaling, 0,
                                                                 stop, codec_inst);
  if (started != 0) {
    SetLastError(kErrorFileStart, kTraceError, "StartPlayingFile() failed to start file playout");
    file_player_->StopPlayingFile();
    file_player_.reset();
    return -1;
  }
  // Registered only after a successful start, so a failed one sends no notification. file_playing_
  // is set last, when the player is ready for the capture thread.
  file_player_->RegisterModuleFileCallback(this);
  played_stream_ = stream;
  file_playing_ = true;
  return 0;
}

// How long the block just played waited in the pushed stream's queues. PrepareDemux takes it off
// the capture time: with 40 ms queued, the block counts as captured 40 ms earlier. A file has no
// stream and gives 0.
int TransmitMixer::PlayedStreamQueuedMs() {
  rtc::CritScope lock(&file_lock_);
  return file_player_ && played_stream_ ? played_stream_->QueuedMs() : 0;
}

int TransmitMixer::StopPlayingFileAsMicrophone() {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "TransmitMixer::StopPlayingFileAsMicrophone()");
  RTC_LOG(LS_INFO) << "TransmitMixer::StopPlayingFileAsMicrophone!";
  if (!file_playing_) return 0;
  rtc::CritScope lock(&file_lock_);
  if (file_player_->StopPlayingFile() != 0) {
    // On failure the player and the flags are kept, so the playback still counts as running and
    // the stop can be tried again.
    SetLastError(kErrorStopPlaying, kTraceError, "StopPlayingFile() couldnot stop playing file");
    return -1;
  }
  file_player_->RegisterModuleFileCallback(nullptr);
  file_player_.reset();
  played_stream_ = nullptr;
  file_playing_ = false;
  // The mark belongs to one playback, so it has to be set again after the next start.
  played_stream_is_capture_ = false;
  return 0;
}

int TransmitMixer::IsPlayingFileAsMicrophone() const { return file_playing_; }

// Acts on the current player only: without one it returns 0 and the volume is not remembered for
// the next file.
int TransmitMixer::SetMicFileVolume(float volume) {
  rtc::CritScope lock(&file_lock_);
  return file_player_ ? file_player_->SetAudioScaling(volume) : 0;
}

int TransmitMixer::StartRecordingMicrophone(const char* file_name, const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(),
             "TransmitMixer::StartRecordingMicrophone(fileName=%s)", file_name);
  return StartRecording(file_name, nullptr, codec_inst);
}

int TransmitMixer::StartRecordingMicrophone(OutStream* stream, const CodecInst* codec_inst) {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "TransmitMixer::StartRecordingMicrophone()");
  return StartRecording(nullptr, stream, codec_inst);
}

// Common to both overloads, with file_name choosing the target. When a recording is already
// running it returns 0 and leaves that one in place.
int TransmitMixer::StartRecording(const char* file_name, OutStream* stream,
                                  const CodecInst* codec_inst) {
  rtc::CritScope lock(&file_lock_);
  RTC_LOG(LS_INFO) << "TransmitMixer::StartRecordingMicrophone! _fileRecording: "
                   << file_recording_.load();
  if (file_recording_) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(),
               "StartRecordingMicrophone() is already recording");
    return 0;
  }
  if (codec_inst) {
    // A file may be mono or stereo, a stream must be mono. Without a codec there is nothing to
    // check, as RecordingFormatFor then supplies a mono format.
    const bool channels_ok = file_name ? codec_inst->channels <= 2 : codec_inst->channels == 1;
    if (!channels_ok) {
      SetLastError(kErrorBadCompression, kTraceError,
                   "StartRecordingMicrophone() invalid compression");
      return -1;
    }
  }
  const RecordingFormat recording = RecordingFormatFor(codec_inst);
  // A recorder left over from a recording that ended by itself: RecordFileEnded clears only the
  // flag.
  if (file_recorder_) {
    file_recorder_->RegisterModuleFileCallback(nullptr);
    file_recorder_.reset();
  }
  file_recorder_ =
      FileRecorder::CreateFileRecorder(instance_id_ + kFileRecorderIdOffset, recording.format);
  if (!file_recorder_) {
    SetLastError(kErrorBadArgument, kTraceError,
                 "StartRecordingMicrophone() fileRecorder format isnot correct");
    return -1;
  }
  const int started = file_name
                          ? file_recorder_->StartRecordingAudioFile(file_name, recording.codec, 0)
                          : file_recorder_->StartRecordingAudioFile(stream, recording.codec, 0);
  if (started != 0) {
    SetLastError(kErrorFileStart, kTraceError,
                 "StartRecordingAudioFile() failed to start file recording");
    file_recorder_->StopRecording();
    file_recorder_.reset();
    return -1;
  }
  file_recorder_->RegisterModuleFileCallback(this);
  // Set last, since the capture thread uses the recorder as soon as it sees the flag.
  file_recording_ = true;
  return 0;
}

int TransmitMixer::StopRecordingMicrophone() {
  Trace::Add(kTraceApiCall, kTraceVoice, TraceId(), "TransmitMixer::StopRecordingMicrophone()");
  rtc::CritScope lock(&file_lock_);
  RTC_LOG(LS_INFO) << "TransmitMixer::StopRecordingMicrophone! _fileRecording: "
                   << file_recording_.load();
  if (!file_recording_) {
    Trace::Add(kTraceWarning, kTraceVoice, TraceId(), "StopRecordingMicrophone() isnot recording");
    // Stopping when nothing is recorded counts as success, unlike in OutputMixer, where the
    // playout counterpart answers -1.
    return 0;
  }
  if (file_recorder_->StopRecording() != 0) {
    SetLastError(kErrorStopRecording, kTraceError, "StopRecording(), could not stop recording");
    // The recorder and the flag stay as they were, so another stop can follow.
    return -1;
  }
  file_recorder_->RegisterModuleFileCallback(nullptr);
  file_recorder_.reset();
  file_recording_ = false;
  return 0;
}

bool TransmitMixer::IsRecordingMicrophone() { return file_recording_; }

void TransmitMixer::SetPlayedStreamIsCapture(bool capture) {
  rtc::CritScope lock(&file_lock_);
  // The mark can be set only while something is playing, so it has to follow the start; clearing
  // it is accepted at any time.
  if (capture && !file_playing_) return;
  played_stream_is_capture_ = capture;
  RTC_LOG(LS_INFO) << "TransmitMixer: the stream played as microphone is the capture: " << capture;
}

void TransmitMixer::SetExternalPcmRecording(bool enable) {
  rtc::CritScope lock(&file_lock_);
  // Moves the point where PrepareDemux fills the tap: before the file is mixed in when off, after
  // the added media when on.
  external_pcm_recording_ = enable;
}

void TransmitMixer::PlayNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "TransmitMixer::PlayNotification(id=%d, durationMs=%d)", id, duration_ms);
}

void TransmitMixer::RecordNotification(int32_t id, uint32_t duration_ms) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "TransmitMixer::RecordNotification(id=%d, durationMs=%d)", id, duration_ms);
}

void TransmitMixer::PlayFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "TransmitMixer::PlayFileEnded(id=%d)", id);
  // rtc::CriticalSection may be entered again by the thread that holds it, so a notification
  // raised inside a player call made under this lock does not block. The player is not destroyed
  // here, as it may be the caller.
  rtc::CritScope lock(&file_lock_);
  file_playing_ = false;
  played_stream_is_capture_ = false;
  played_stream_ = nullptr;
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
             "TransmitMixer::PlayFileEnded() =>file player module is shutdown");
}

void TransmitMixer::RecordFileEnded(int32_t id) {
  Trace::Add(kTraceInfo, kTraceVoice, TraceId(), "TransmitMixer::RecordFileEnded(id=%d)", id);
  // The id tells the two recorders apart; any other id is traced and changes nothing. The recorder
  // object stays until the next start or the destructor.
  if (id == static_cast<int32_t>(instance_id_ + kFileRecorderIdOffset)) {
    rtc::CritScope lock(&file_lock_);
    file_recording_ = false;
    Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
               "TransmitMixer::RecordFileEnded() => fileRecorder moduleis shutdown");
  } else if (id == static_cast<int32_t>(instance_id_ + kFileCallRecorderIdOffset)) {
    rtc::CritScope lock(&file_lock_);
    file_call_recording_ = false;
    Trace::Add(kTraceInfo, kTraceVoice, TraceId(),
               "TransmitMixer::RecordFileEnded() => fileCallRecordermodule is shutdown");
  }
}

}  // namespace webrtc
