#ifndef WEBRTC_API_KIV_GLOBAL_CONFIG_H_
#define WEBRTC_API_KIV_GLOBAL_CONFIG_H_

#include <stdint.h>

#include <atomic>
#include <vector>

// The user-specified settings of the application's extras, built by the SDK
// core and applied by KivGlobalConfig::SetConfig.
struct GlobalConfigRecord {
  int32_t engine_mode = 1;
  int32_t scene_mode = 0;
  bool earback = false;
  int32_t psnr_output_mode = 0;
  bool log_print = false;
  bool enable_preprocess = false;
  // 1 "DEFAULT", 2 "WEBSOCKET", 0 none.
  int32_t signal_type = 0;
  bool software_3a_manual = false;
  bool aec = true;
  bool ans = true;
  bool agc = true;
};

namespace webrtc {

// Process-wide engine settings written by the SDK core and read by the media
// engine. Every value is an atomic, so media threads read without a lock;
// the values at process start stand in one table (kiv_global_config.cc).
class KivGlobalConfig {
 public:
  enum RtcVariant { kStandardRtc = 1, kZephrinStandardRtc = 2 };

  // One row of the settings table: the member's name, its value at process
  // start and a reader of its value now (bools as 0 or 1).
  struct Setting {
    const char* name;
    long long initial;
    long long (*current)();
  };
  // Every setting, in table order.
  static const std::vector<Setting>& Settings();

  static void SetEngineMode(int mode) { engine_mode_ = mode; }
  static int GetEngineMode() { return engine_mode_; }
  // The value itself, for readers that take their switches as atomics.
  static const std::atomic<int>& EngineMode() { return engine_mode_; }
  // Scene 0, 256, 512 or 768.
  static void SetSceneMode(int mode) { scene_mode_ = mode; }
  static int GetSceneMode() { return scene_mode_; }
  // Applies the whole record (null: nothing); the media and music scenes
  // need a software 3A condition, the education scene becomes music while
  // one holds; an explicit aec/ans/agc choice puts software 3A in force.
  static void SetConfig(const GlobalConfigRecord* record);
  // Puts software 3A in force, for the rest of the process, when it is
  // activated or set by hand; |enabled| is only logged.
  static void SetSoftware3AState(bool enabled);
  static bool GetAec() { return aec_; }
  static bool GetAns() { return ans_; }
  static bool GetAgc() { return agc_; }
  static int GetPsnrOutputMode() { return psnr_output_mode_; }
  static bool GetLogPrint() { return log_print_; }
  // Received H.264 passed through as access units; set by the join.
  static void EnableFake264Decoder(bool enable);
  static bool IsFake264DecoderEnabled() { return enable_fake_h264_decoder_; }
  // Low byte: hardware decoder; second byte: hardware encoder.
  static void SetCodecType(int type) { codec_type_ = type; }
  static int GetCodecType() { return codec_type_; }
  static void SetEnableAudioUsbRecorder(bool on) { enable_audio_usb_recorder_ = on; }
  static bool GetEnableAudioUsbRecorder() { return enable_audio_usb_recorder_; }
  static void SetEnableAudioUsbPlayer(bool on) { enable_audio_usb_player_ = on; }
  static bool GetEnableAudioUsbPlayer() { return enable_audio_usb_player_; }
  static void SetCameraCapture1080p(bool on) { camera_capture_1080p_ = on; }
  static bool IsCameraCapture1080p() { return camera_capture_1080p_; }
  static void SetUseExternalAudioRecord(bool on) { use_external_audio_record_ = on; }
  static bool GetUseExternalAudioRecord() { return use_external_audio_record_; }
  static void SetUseExternalAudioPlayer(bool on) { use_external_audio_player_ = on; }
  static bool GetUseExternalAudioPlayer() { return use_external_audio_player_; }
  static void SetExternalAudioPlayoutSampleRate(int rate) { external_audio_playout_samplerate_ = rate; }
  static int GetExternalAudioPlayoutSampleRate() { return external_audio_playout_samplerate_; }
  static void SetExternalAudioPlayoutChannels(int channels) { external_audio_playout_channels_ = channels; }
  static int GetExternalAudioPlayoutChannels() { return external_audio_playout_channels_; }
  static void SetMediaPlayerMode(bool on) { media_player_mode_ = on; }
  static bool GetMediaPlayerMode() { return media_player_mode_; }
  static void SetLowPerformanceMode(int mode) { low_performance_mode_ = mode; }
  static int GetLowPerformanceMode() { return low_performance_mode_; }
  // The local mute mode; with 2 the voice channel leaves muted capture frames unfaded.
  static void SetMuteLocalAudioMode(int mode);
  static int GetMuteLocalAudioMode() { return mute_local_audio_mode_; }
  static void SetAudioDtxEnabled(bool on) { audio_dtx_enabled_ = on; }
  static bool IsAudioDtxEnabled() { return audio_dtx_enabled_; }
  static bool GetEnablePreprocess() { return enable_preprocess_; }
  static void SetEnablePreprocess(bool on) { enable_preprocess_ = on; }
  // Mute and record state read by the audio device buffer. The setters log
  // their value.
  static void SetLocalAudioMuted(bool muted);
  static bool IsLocalAudioMuted() { return local_audio_muted_; }
  static void SetAudioRecordEnabled(bool enabled);
  static bool IsAudioRecordEnabled() { return audio_record_enabled_; }
  static void MuteAllRemoteAudio(bool muted);
  static bool IsAllRemoteAudioMuted() { return mute_all_remote_audio_; }
  // Stored only: nothing reads it.
  static void MuteAllRemoteVideo(bool mute);
  static bool IsAllRemoteVideoMuted() { return mute_all_remote_video_; }
  // Software 3A: asked for by hand, and in force.
  static void SetEnabledSw3AManually(bool on) { is_software_3a_enable_manually = on; }
  // Logs the flag on every call.
  static bool IsEnabledSw3AManually();
  static bool IsSoftware3AForced() { return software_3a_forced_; }
  // Back to the defaults of a new participation: nothing muted, recording on,
  // software 3A not activated, manual 3A and AEC/ANS/AGC as the application's
  // configuration chose them (off and on without a choice); forcing stays.
  static void ResetStatus();
  // Fixed on: audio streams and the video send and receive sides carry the
  // media-extension header data.
  static bool IsAudioMediaExtensionEnabled() { return audio_media_extension_enabled_; }
  static bool IsVideoMediaExtensionEnabled() { return video_media_extension_enabled_; }
  static bool IsStandardRtc() { return connect_to_which_rtc_ == kStandardRtc; }
  static bool IsZephrinStandardRtc() { return connect_to_which_rtc_ == kZephrinStandardRtc; }
  // Bit 1 of ice_flags: renomination, and none of the preferred TURN
  // server's rules.
  static bool IsIceFlagBit1Set() { return (ice_flags & 2) != 0; }
  // Debug dumps, fixed off: their readers open no dump file.
  static bool IsMixedPcmDumpEnabled() { return false; }
  static bool IsPlayoutPcmDumpEnabled() { return false; }
  static bool IsAnsDumpEnabled() { return false; }
  static bool IsAgcDumpEnabled() { return false; }
  static bool IsAecDumpEnabled() { return false; }
  static bool IsAecmDumpEnabled() { return false; }

  // 1 standard RTC, 2 ZEPHRIN_STANDARD_RTC.
  static std::atomic<int> connect_to_which_rtc_;
  static std::atomic<int> global_software_3a_is_activated;
  static std::atomic<bool> software_3a_is_activated;
  static std::atomic<int> min_volume_threshold;
  // The signalling mode the join statistics report (22 after a switch to
  // HTTPS, 21 after a WebSocket server error).
  static std::atomic<int> signal_mode_;
  // Bit 0 and bit 1 are read by the peer connection clients and ICE.
  static std::atomic<int> ice_flags;
  // Audio NACK with redundant RED copies: every audio codec offers "nack".
  static std::atomic<bool> enable_audio_25k_3red_nack;
  // I-frame tuning of the video send and receive side, in force while
  // i_op_enable_ (intervals in ms).
  static std::atomic<bool> i_op_enable_;
  static std::atomic<int> i_op_min_i_interval;
  static std::atomic<int> i_op_min_qplimit_interval_;
  static std::atomic<int> i_op_fast_i_interval_;
  // The peer connection clients ask for a candidate pool of one.
  static std::atomic<bool> enable_ice_candidate_pool_;
  // Rendered audio and video reach the A/V sync verifier.
  static std::atomic<bool> enable_avsync_verifier_;

  // Audio settings and effects: plain process-wide flags.
  static void SetIntelligentDenoise(bool on) { intelligent_denoise_ = on; }
  static bool GetIntelligentDenoise() { return intelligent_denoise_; }
  static void SetEarback(bool on) { earback_ = on; }
  static bool GetEarback() { return earback_; }
  // False at start; the noise suppressor clears it when it is destroyed and
  // nothing sets it, so intelligent denoise stays refused.
  static std::atomic<bool> intelligent_denoise_ready_;

 private:
  static std::atomic<int> engine_mode_;
  static std::atomic<int> scene_mode_;
  static std::atomic<bool> software_3a_forced_;
  static std::atomic<int> psnr_output_mode_;
  static std::atomic<bool> log_print_;
  static std::atomic<bool> enable_fake_h264_decoder_;
  static std::atomic<int> codec_type_;
  static std::atomic<bool> enable_audio_usb_recorder_;
  static std::atomic<bool> enable_audio_usb_player_;
  static std::atomic<bool> camera_capture_1080p_;
  static std::atomic<bool> use_external_audio_record_;
  static std::atomic<bool> use_external_audio_player_;
  static std::atomic<int> external_audio_playout_samplerate_;
  static std::atomic<int> external_audio_playout_channels_;
  static std::atomic<bool> media_player_mode_;
  static std::atomic<int> low_performance_mode_;
  static std::atomic<int> mute_local_audio_mode_;
  static std::atomic<bool> audio_dtx_enabled_;
  static std::atomic<bool> enable_preprocess_;
  static std::atomic<bool> is_software_3a_enable_manually;
  static std::atomic<bool> local_audio_muted_;
  static std::atomic<bool> audio_record_enabled_;
  static std::atomic<bool> mute_all_remote_audio_;
  static std::atomic<bool> mute_all_remote_video_;
  static std::atomic<bool> aec_;
  static std::atomic<bool> ans_;
  static std::atomic<bool> agc_;
  // The application's configured choice, which a join restores.
  static std::atomic<bool> application_3a_manual_;
  static std::atomic<bool> application_aec_;
  static std::atomic<bool> application_ans_;
  static std::atomic<bool> application_agc_;
  // Audio settings and effects.
  static std::atomic<bool> intelligent_denoise_;
  static std::atomic<bool> earback_;
  static std::atomic<bool> audio_media_extension_enabled_;
  static std::atomic<bool> video_media_extension_enabled_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_KIV_GLOBAL_CONFIG_H_
