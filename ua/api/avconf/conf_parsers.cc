#include "ua/api/avconf/conf_parsers.h"

#include "ua/api/avconf/conf_json.h"

namespace {

bool ReadBool(const Json::Value& object, const char* key, bool* field) {
  const Json::Value& v = object[key];
  if (!v.isBool()) return false;
  *field = v.asBool();
  return true;
}

template <typename Int>
bool ReadInt(const Json::Value& object, const char* key, Int* field) {
  const Json::Value& v = object[key];
  if (!v.isInt()) return false;
  *field = static_cast<Int>(v.asInt());
  return true;
}

bool ReadText(const Json::Value& object, const char* key, std::string* field) {
  const Json::Value& v = object[key];
  if (!v.isString()) return false;
  *field = v.asString();
  return true;
}

bool ReadEngineSwitches(const Json::Value& o, EngineSwitchConfig* c) {
  bool any = false;
  any |= ReadBool(o, "enable_simulcast", &c->enable_simulcast);
  any |= ReadBool(o, "enable_render_capture_mode", &c->enable_render_capture_mode);
  any |= ReadBool(o, "enable_stream_jitter_opt", &c->enable_stream_jitter_opt);
  any |= ReadBool(o, "enable_new_agc", &c->enable_new_agc);
  any |= ReadBool(o, "enable_new_gcc", &c->enable_new_gcc);
  any |= ReadBool(o, "enable_audio_25k_3red_nack", &c->enable_audio_25k_3red_nack);
  any |= ReadBool(o, "enable_tcp_turn", &c->enable_tcp_turn);
  any |= ReadBool(o, "enable_gcc_padding", &c->enable_gcc_padding);
  any |= ReadBool(o, "enable_adm_reset", &c->enable_adm_reset);
  any |= ReadBool(o, "enable_6sp_hps", &c->enable_6sp_hps);
  any |= ReadInt(o, "enable_signal_mode", &c->enable_signal_mode);
  any |= ReadInt(o, "enable_signal_mode_permillage", &c->enable_signal_mode_permillage);
  any |= ReadInt(o, "i_frame_optimize", &c->i_frame_optimize);
  any |= ReadInt(o, "ice_flags", &c->ice_flags);
  return any;
}

}  // namespace

webrtc::AudioConfig ParseAudioConfig(const std::string& text) {
  webrtc::AudioConfig a;
  webrtc::SetDefaultAudioConfig(&a);
  a.configured = false;
  Json::Value o;
  if (!ParseConfObject(text, &o)) return a;
  bool any = false;
  any |= ReadBool(o, "manualConfigAudioClass", &a.manual_audio_class);
  any |= ReadBool(o, "useJavaAudioClass", &a.use_java_audio_class);
  any |= ReadBool(o, "ignoreUSBAudioRecord", &a.ignore_usb_audio_record);
  any |= ReadBool(o, "ignoreUSBAudioPlayer", &a.ignore_usb_audio_player);
  any |= ReadInt(o, "audioMode", &a.audio_mode);
  any |= ReadInt(o, "audioSource", &a.audio_source);
  any |= ReadInt(o, "streamType", &a.stream_type);
  any |= ReadInt(o, "audioSampleRate", &a.sample_rate);
  any |= ReadBool(o, "manualConfigSampleRate", &a.manual_sample_rate);
  any |= ReadBool(o, "manualConfigAEC", &a.manual_aec);
  any |= ReadBool(o, "useAsyncFec", &a.use_async_fec);
  any |= ReadBool(o, "useHardwareAEC", &a.use_hardware_aec);
  any |= ReadBool(o, "useJavaAudioClass_music", &a.use_java_audio_class_music);
  any |= ReadBool(o, "enableMusicMode", &a.enable_music_mode);
  any |= ReadBool(o, "enableSw3aMode", &a.enable_sw3a_mode);
  any |= ReadText(o, "enableSw3a_sdkVersion", &a.sw3a_sdk_versions);
  any |= ReadInt(o, "volumeGain", &a.volume_gain);
  any |= ReadInt(o, "agcTargetLevelDB", &a.agc_target_level_db);
  any |= ReadInt(o, "agcCompressGainDB", &a.agc_compress_gain_db);
  any |= ReadInt(o, "nimbraaecDelay", &a.aec_delay);
  any |= ReadBool(o, "pubsuperstream", &a.pub_super_stream);
  any |= ReadBool(o, "subsuperstream", &a.sub_super_stream);
  any |= ReadBool(o, "useHardwareEncode264", &a.use_hardware_encode_264);
  any |= ReadBool(o, "useHardwareDecode264", &a.use_hardware_decode_264);
  a.configured = any;
  return a;
}

bool ParseCodecSwitches(const std::string& text, EngineSwitchConfig* c) {
  Json::Value o;
  if (!ParseConfObject(text, &o)) return false;
  bool any = false;
  any |= ReadBool(o, "enable_texture_encode", &c->enable_texture_encode);
  any |= ReadBool(o, "enable_texture_decode", &c->enable_texture_decode);
  any |= ReadBool(o, "enable_quic", &c->enable_quic);
  any |= ReadEngineSwitches(o, c);
  return any;
}

bool ParseEngineSwitches(const std::string& text, EngineSwitchConfig* config) {
  Json::Value o;
  return ParseConfObject(text, &o) && ReadEngineSwitches(o, config);
}

bool ParseQualitySwitches(const std::string& text, QualitySwitchConfig* c) {
  Json::Value o;
  if (!ParseConfObject(text, &o)) return false;
  ReadBool(o, "enable_1v1_singlestream", &c->enable_1v1_singlestream);
  ReadBool(o, "enable_quality_preference_mode", &c->enable_quality_preference_mode);
  ReadInt(o, "enable_neteq_optimize", &c->enable_neteq_optimize);
  ReadInt(o, "enable_avsync_opt", &c->enable_avsync_opt);
  if (!ReadBool(o, "enable_bwe_status_report", &c->enable_bwe_status_report))
    c->enable_bwe_status_report = false;
  ReadBool(o, "enable_video_openh264_scc", &c->enable_video_openh264_scc);
  ReadInt(o, "enable_audio_bw_adpt", &c->enable_audio_bw_adpt);
  ReadInt(o, "enable_audio_arq_lag_opt", &c->enable_audio_arq_lag_opt);
  ReadInt(o, "enable_video_quality_mode", &c->enable_video_quality_mode);
  ReadInt(o, "enable_video_adapt_nack_rs", &c->enable_video_adapt_nack_rs);
  ReadInt(o, "enable_bw_alloc_adjust", &c->enable_bw_alloc_adjust);
  ReadInt(o, "enable_video_enc_strategy", &c->enable_video_enc_strategy);
  ReadInt(o, "enable_bbr", &c->enable_bbr);
  ReadInt(o, "disable_log_and_stats_report", &c->disable_log_and_stats_report);
  ReadInt(o, "enable_nimbra_aec", &c->enable_nimbra_aec);
  ReadInt(o, "min_volume_threshold", &c->min_volume_threshold);
  ReadInt(o, "pxf_params_profile", &c->pxf_params_profile);
  ReadInt(o, "enable_linux_audio_strategy", &c->enable_linux_audio_strategy);
  return true;
}

bool ParseConfigurationList(const std::string& text, EngineSwitchConfig* config) {
  Json::Value o;
  if (!ParseConfObject(text, &o) || !o.isMember("configuations")) return false;
  return ParseEngineSwitches(CompactConfJson(o["configuations"]), config);
}

int DecodePackedPercentages(uint32_t packed, int* percent, int* first, int* second, int* third) {
  const int p = packed & 0xF;
  if (p > 10) return -1;
  *percent = p * 10;
  int* fields[3] = {first, second, third};
  for (int i = 0; i < 3; ++i) {
    const int value = (packed >> (4 * (i + 1))) & 0xF;
    if (value == 0) return -2 - i;
    *fields[i] = value * 100;
  }
  return 0;
}

PlatformDeviceInfo ParsePlatformDeviceInfo(const std::string& profile) {
  PlatformDeviceInfo info;
  Json::Value o;
  if (!ParseConfObject(profile, &o)) return info;
  ReadText(o, "os_name", &info.os_name);
  ReadText(o, "os_version", &info.os_version);
  ReadText(o, "udid", &info.udid);
  return info;
}
