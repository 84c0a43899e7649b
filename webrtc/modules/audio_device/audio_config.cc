#include "webrtc/modules/audio_device/audio_config.h"

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

// Until a profile is applied: AEC configured by hand, no hardware AEC, the
// cloud AEC delay 60 ms.
std::atomic<bool> manual_aec_config{true};
std::atomic<bool> use_hardware_aec{false};
std::atomic<int> aec_delay_ms{60};

namespace {

constexpr int kFallbackSampleRate = 16000;

// The capture rate the profile asks for in the current engine mode.
int ProfileSampleRate(const AudioConfig& config) {
  int rate;
  switch (KivGlobalConfig::GetEngineMode()) {
    case 0:
      rate = config.sample_rate_per_engine_mode[0];
      break;
    case 16:
    case 17:
      rate = config.sample_rate_per_engine_mode[3];
      break;
    default:
      rate = config.sample_rate_per_engine_mode[1];
      break;
  }
  switch (rate) {
    case 8000:
    case 16000:
    case 32000:
    case 44100:
    case 48000:
      return rate;
    default:
      return kFallbackSampleRate;
  }
}

}  // namespace

void SetDefaultAudioConfig(AudioConfig* config) {
  config->manual_audio_class = true;
  config->use_java_audio_class = true;
  config->ignore_usb_audio_record = false;
  config->ignore_usb_audio_player = false;
  config->audio_mode = 3;
  config->audio_source = 7;
  config->stream_type = 0;
  config->sample_rate = 16000;
  config->manual_sample_rate = true;
  config->manual_aec = true;
  config->use_async_fec = false;
  config->use_hardware_aec = false;
  config->sample_rate_per_engine_mode[0] = 8000;
  config->sample_rate_per_engine_mode[1] = 16000;
  config->sample_rate_per_engine_mode[2] = 44100;
  config->sample_rate_per_engine_mode[3] = 48000;
  config->audio_mode_music = 0;
  config->audio_source_music = 1;
  config->stream_type_music = 3;
  config->use_java_audio_class_music = false;
  config->use_hardware_aec_music = false;
  config->enable_music_mode = true;
  config->enable_sw3a_mode = false;
  config->sw3a_sdk_versions.clear();
  config->volume_gain = 101;
  config->agc_target_level_db = 6;
  config->agc_compress_gain_db = 6;
  config->aec_delay = 60;
  config->pub_super_stream = false;
  config->sub_super_stream = false;
  config->use_hardware_encode_264 = false;
  config->use_hardware_decode_264 = false;
}

void ApplyAudioConfig(const AudioConfig& config) {
  if (KivGlobalConfig::software_3a_is_activated || KivGlobalConfig::IsEnabledSw3AManually()) {
    RTC_LOG(LS_INFO) << "[audio] SetSoftware3AState true.";
    KivGlobalConfig::SetSoftware3AState(true);
  }
  if (!config.enable_music_mode) {
    KivGlobalConfig::SetSoftware3AState(false);
    RTC_LOG(LS_INFO) << "[audio][profile] SetSoftware3AState false. This android device do not "
                        "surpport to disable hardware 3a, we use hardware 3a defaultly.";
  }

  if (KivGlobalConfig::IsSoftware3AForced()) {
    RTC_LOG(LS_INFO) << (config.use_java_audio_class_music
                             ? "[audio][profile] SCENE_MEDIA_MODE/SCENE_MUSIC_MODE::javaaudioclass"
                             : "[audio][profile] SCENE_MEDIA_MODE/SCENE_MUSIC_MODE::opensles");
    use_hardware_aec = config.use_hardware_aec_music;
  } else {
    RTC_LOG(LS_INFO) << (config.use_java_audio_class
                             ? "[audio][profile] SCENE_DEFAULT_MODE::javaaudioclass"
                             : "[audio][profile] SCENE_DEFAULT_MODE::opensles");
    use_hardware_aec = config.use_hardware_aec;
  }

  const int sample_rate = ProfileSampleRate(config);
  aec_delay_ms = config.aec_delay;
  manual_aec_config = config.manual_aec;

  RTC_LOG(LS_INFO) << "[audio][profile] audio dev set aec:" << config.use_hardware_aec
                   << " manualConfigSampleRate:" << config.manual_sample_rate
                   << " useSampleRate:" << sample_rate
                   << " manualConfigAEC:" << config.manual_aec
                   << " ignoreUSBAudioRecord:" << config.ignore_usb_audio_record
                   << " ignoreUSBAudioPlayer:" << config.ignore_usb_audio_player
                   << " useJavaAudioClass:" << config.use_java_audio_class
                   << " audioMode:" << config.audio_mode
                   << " audioSource:" << config.audio_source
                   << " streamType:" << config.stream_type
                   << " sampleRate:" << config.sample_rate
                   << " useJavaAudioClass_music:" << config.use_java_audio_class_music
                   << " audioMode_music:" << config.audio_mode_music
                   << " audioSource_music:" << config.audio_source_music
                   << " streamType_music:" << config.stream_type_music
                   << " useHardwareAEC_music:" << config.use_hardware_aec_music
                   << " nimbraaecDelay:" << config.aec_delay
                   << " enableMusicMode:" << config.enable_music_mode
                   << " enableSw3aMode:" << config.enable_sw3a_mode
                   << " volumeGain:" << config.volume_gain
                   << " agcTargetLevelDB:" << config.agc_target_level_db
                   << " agcCompressGainDB:" << config.agc_compress_gain_db;
}

}  // namespace webrtc
