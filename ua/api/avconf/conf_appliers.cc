/*
 * Replaces experiment expressions in JSON configuration by their evaluated results. Two tables
 * list the known keys with the type each result must have, and ApplyKeys walks one of them over an
 * object, changing it in place. The text functions wrap this: they parse the entry, apply a table
 * and write the document back as compact JSON.
 */
#include "ua/api/avconf/conf_appliers.h"

#include "ua/api/avconf/conf_json.h"
#include "ua/api/avconf/sdk_exp_parser.h"

namespace {

enum class KeyType { kInt, kBool, kText };

// The type decides how a result is converted: "1" is accepted for a kInt key and refused for a
// kBool one.
struct Key {
  const char* name;
  KeyType type;
};

constexpr KeyType I = KeyType::kInt, B = KeyType::kBool;

// In the order of evaluation.
constexpr Key kAudioKeys[] = {
    {"audioMode", I}, {"audioSource", I}, {"streamType", I}, {"audioSampleRate", I},
    {"nimbraaecDelay", I}, {"volumeGain", I}, {"agcTargetLevelDB", I},
    {"agcCompressGainDB", I}, {"manualConfigAudioClass", B}, {"useJavaAudioClass", B},
    {"useJavaAudioClass_music", B}, {"ignoreUSBAudioRecord", B}, {"ignoreUSBAudioPlayer", B},
    {"manualConfigSampleRate", B}, {"manualConfigAEC", B}, {"useAsyncFec", B},
    {"useHardwareAEC", B}, {"useHardwareEncode264", B}, {"useHardwareDecode264", B},
    {"pubsuperstream", B}, {"subsuperstream", B}, {"enableMusicMode", B},
    {"enableSw3aMode", B}, {"enableSw3a_sdkVersion", KeyType::kText},
};

// The row count is deduced by ApplyKeys, so a new switch needs only a row with the right type.
constexpr Key kSwitchKeys[] = {
    {"enable_simulcast", B}, {"enable_render_capture_mode", B},
    {"enable_stream_jitter_opt", B}, {"enable_new_agc", B}, {"enable_new_gcc", B},
    {"enable_audio_25k_3red_nack", B}, {"enable_tcp_turn", B}, {"enable_gcc_padding", B},
    {"enable_adm_reset", B}, {"enable_6sp_hps", B}, {"enable_signal_mode", I},
    {"enable_signal_mode_permillage", I}, {"i_frame_optimize", I}, {"ice_flags", I},
    {"disable_log_and_stats_report", I}, {"enable_nimbra_aec", I},
    {"min_volume_threshold", I}, {"enable_1v1_singlestream", B},
    {"enable_quality_preference_mode", B}, {"enable_neteq_optimize", I},
    {"enable_avsync_opt", I}, {"enable_video_quality_mode", I},
    {"enable_bwe_status_report", B}, {"enable_video_openh264_scc", B},
    {"enable_audio_bw_adpt", I}, {"enable_audio_arq_lag_opt", I},
    {"enable_video_adapt_nack_rs", I}, {"enable_bw_alloc_adjust", I},
    {"enable_video_enc_strategy", I}, {"enable_bbr", I}, {"pxf_params_profile", I},
    {"enable_linux_audio_strategy", I}, {"enable_texture_encode", B},
    {"enable_texture_decode", B}, {"enable_quic", B},
};

// With version 2.0.0, "EXP=[(VER>=1.0):2]" under audioMode evaluates to "2" and is replaced by the
// number 2. A result of "abc" does not parse as an integer, so the expression text stays.
void ApplyKey(const Key& key, Json::Value* root) {
  // Checked first because operator[] on a mutable value would add a null member for a missing key.
  if (!root->isMember(key.name)) return;
  Json::Value& value = (*root)[key.name];
  // The type test must come before asString, which cannot convert arrays or objects. Numbers and
  // booleans already in the document are left alone.
  if (!value.isString() || !ExpParser::IsExpression(value.asString())) return;
  const std::string chosen = ExpParser::Evaluate(value.asString());
  // Empty when no condition holds, as for VER>=9.0 with version 2.0.0.
  if (chosen.empty()) return;
  switch (key.type) {
    case KeyType::kInt: {
      int number;
      // number has no initial value and is used only after a successful parse; the same goes for
      // flag below.
      if (ExpParser::ParseInt(chosen, &number)) value = number;
      break;
    }
    case KeyType::kBool: {
      bool flag;
      if (ExpParser::ParseBool(chosen, &flag)) value = flag;
      break;
    }
    case KeyType::kText: {
      std::string text;
      if (ExpParser::ParseText(chosen, &text)) value = text;
      break;
    }
  }
}

template <size_t N>
bool ApplyKeys(const Key (&keys)[N], Json::Value* root) {
  // Member lookup is valid only on objects, so arrays and plain values are turned away here. True
  // means the keys were walked, not that one changed.
  if (!root->isObject()) return false;
  for (const Key& key : keys) ApplyKey(key, root);
  return true;
}

std::string ApplyToText(const std::string& entry, bool (*apply)(Json::Value*)) {
  Json::Value root;
  if (!ParseConfJson(entry, &root)) return std::string();
  // The result is not needed: JSON that is no object passes through, so "7" comes back as "7" and
  // a line feed.
  apply(&root);
  return CompactConfJson(root);
}

}  // namespace

bool ApplyAudioConfigJson(Json::Value* root) { return ApplyKeys(kAudioKeys, root); }

bool ApplyEngineSwitchesJson(Json::Value* root) { return ApplyKeys(kSwitchKeys, root); }

std::string ParseAudioConfigFromAvConf(const std::string& entry) {
  return ApplyToText(entry, ApplyAudioConfigJson);
}

std::string ParseEngineSwitchesFromAvConf(const std::string& entry) {
  return ApplyToText(entry, ApplyEngineSwitchesJson);
}

std::string ParseConfigurationListFromAvConf(const std::string& entry) {
  Json::Value root;
  // The spelling is the key looked up in the document, so it must match the sender's.
  if (!ParseConfObject(entry, &root) || !root.isMember("configuations")) return std::string();
  // A copy is evaluated and then stored back. Expressions beside the list, such as one under
  // "groupid", stay as text.
  Json::Value list = root["configuations"];
  ApplyEngineSwitchesJson(&list);
  root["configuations"] = list;
  return CompactConfJson(root);
}
