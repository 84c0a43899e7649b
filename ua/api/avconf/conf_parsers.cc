#include "ua/api/avconf/conf_parsers.h"

#include <stdlib.h>

#include <memory>
#include <sstream>
#include <vector>

#include <json/json.h>

namespace {

bool ParseJson(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), root, &errors);
}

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

bool ReadEngineSwitches(const Json::Value& o, EngineSwitchConfig* c) {
  bool any = false;
  any |= ReadInt(o, "video_width", &c->video_width);
  any |= ReadInt(o, "video_height", &c->video_height);
  any |= ReadInt(o, "video_fps", &c->video_fps);
  any |= ReadInt(o, "video_fps_second", &c->video_fps_second);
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
  any |= ReadBool(o, "enable_texture_decode", &c->enable_texture_decode);
  any |= ReadBool(o, "enable_texture_encode", &c->enable_texture_encode);
  any |= ReadBool(o, "enable_quic", &c->enable_quic);
  return any;
}

std::string CompactJson(const std::string& entry) {
  Json::Value root;
  if (entry.empty() || !ParseJson(entry, &root)) return std::string();
  Json::FastWriter writer;
  return writer.write(root);
}

std::vector<long> VersionParts(const std::string& text) {
  std::vector<long> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '.')) parts.push_back(strtol(part.c_str(), nullptr, 10));
  return parts;
}

}  // namespace

bool ParseAudioConfig(const std::string& text, AudioConfig* config) {
  Json::Value o;
  if (!ParseJson(text, &o) || !o.isObject()) return false;
  bool any = false;
  any |= ReadBool(o, "useAsyncFec", &config->useAsyncFec);
  any |= ReadBool(o, "pubsuperstream", &config->pubsuperstream);
  any |= ReadBool(o, "subsuperstream", &config->subsuperstream);
  any |= ReadBool(o, "enableSw3aMode", &config->enableSw3aMode);
  if (o["enableSw3a_sdkVersion"].isString()) {
    config->enableSw3a_sdkVersion = o["enableSw3a_sdkVersion"].asString();
    any = true;
  }
  return any;
}

bool ParseCodecSwitches(const std::string& text, EngineSwitchConfig* config) {
  Json::Value o;
  return ParseJson(text, &o) && o.isObject() && ReadEngineSwitches(o, config);
}

bool ParseEngineSwitches(const std::string& text, EngineSwitchConfig* config) {
  Json::Value o;
  if (!ParseJson(text, &o) || !o.isObject()) return false;
  ReadEngineSwitches(o, config);
  return true;
}

bool ParseQualitySwitches(const std::string& text, QualitySwitchConfig* c) {
  Json::Value o;
  if (!ParseJson(text, &o) || !o.isObject()) return false;
  ReadBool(o, "enable_1v1_singlestream", &c->enable_1v1_singlestream);
  ReadBool(o, "enable_adapt_bitrate_framerate_resolution",
           &c->enable_adapt_bitrate_framerate_resolution);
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
  if (!ParseJson(text, &o) || !o.isObject() || !o.isMember("configuations")) return false;
  Json::FastWriter writer;
  return ParseEngineSwitches(writer.write(o["configuations"]), config);
}

std::string ParseAudioConfigFromAvConf(const std::string& entry) { return CompactJson(entry); }
std::string ParseEngineSwitchesFromAvConf(const std::string& entry) { return CompactJson(entry); }
std::string ParseConfigurationListFromAvConf(const std::string& entry) {
  return CompactJson(entry);
}

int CompareVersionStrings(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return -100;
  std::vector<long> pa = VersionParts(a), pb = VersionParts(b);
  for (size_t i = 0; i < pa.size() || i < pb.size(); ++i) {
    long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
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

DeviceInfoTexts BuildDeviceInfoJson(const std::string& profile) {
  DeviceInfoTexts texts;
  Json::Value o;
  if (!ParseJson(profile, &o) || !o.isObject()) return texts;
  auto read = [&o](const char* key, std::string* field) {
    if (o[key].isString()) *field = o[key].asString();
  };
  read("os_name", &texts.os_name);
  read("os_version", &texts.os_version);
  read("udid", &texts.udid);
  return texts;
}
