#ifndef WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_CONFIG_H_

#include <atomic>
#include <string>

namespace webrtc {

// The SDK core's audio profile, filled from local and remote configuration
// (the keys in the comments are the configuration's names).
struct AudioConfig {
  bool manual_audio_class = false;           // "manualConfigAudioClass"
  bool use_java_audio_class = false;         // "useJavaAudioClass"
  bool ignore_usb_audio_record = false;      // "ignoreUSBAudioRecord"
  bool ignore_usb_audio_player = false;      // "ignoreUSBAudioPlayer"
  int audio_mode = 0;                        // "audioMode"
  int audio_source = 0;                      // "audioSource"
  int stream_type = 0;                       // "streamType"
  int sample_rate = 0;                       // "audioSampleRate"
  bool manual_sample_rate = false;           // "manualConfigSampleRate"
  bool manual_aec = false;                   // "manualConfigAEC"
  bool use_async_fec = false;                // "useAsyncFec"
  bool use_hardware_aec = false;             // "useHardwareAEC"
  // By engine mode: low quality, basic, (unused), high quality.
  int sample_rate_per_engine_mode[4] = {0, 0, 0, 0};
  int audio_mode_music = 0;
  int audio_source_music = 0;
  int stream_type_music = 0;
  bool use_java_audio_class_music = false;   // "useJavaAudioClass_music"
  bool use_hardware_aec_music = false;
  bool enable_music_mode = false;            // "enableMusicMode"
  bool enable_sw3a_mode = false;             // "enableSw3aMode"
  std::string sw3a_sdk_versions;             // "enableSw3a_sdkVersion"
  int volume_gain = 0;                       // "volumeGain"
  int agc_target_level_db = 0;               // "agcTargetLevelDB"
  int agc_compress_gain_db = 0;              // "agcCompressGainDB"
  int aec_delay = 0;                         // "nimbraaecDelay"
  bool pub_super_stream = false;             // "pubsuperstream"
  bool sub_super_stream = false;             // "subsuperstream"
  bool use_hardware_encode_264 = false;      // "useHardwareEncode264"
  bool use_hardware_decode_264 = false;      // "useHardwareDecode264"
  // Set by the parsers when any key was present.
  bool configured = false;
};

// The device-layer settings ApplyAudioConfig publishes for the voice media
// engine's option application.
extern std::atomic<bool> manual_aec_config;
extern std::atomic<bool> use_hardware_aec;
extern std::atomic<int> aec_delay_ms;

// Writes the default profile into config (configured is left as it is).
void SetDefaultAudioConfig(AudioConfig* config);

// Applies a profile to the process: the software 3A state, the published
// echo-cancellation settings, and one log line of the whole profile.
void ApplyAudioConfig(const AudioConfig& config);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_CONFIG_H_
