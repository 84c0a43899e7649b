/*
 * Turns textual key/value constraints into typed settings. A lookup picks one text for a key, a
 * string stream parses it, and the two copy functions store the results in the peer connection
 * configuration or the audio options. Plain bool fields are handed to the parser directly, while
 * optional fields are set only after a successful read, so the two kinds react differently to
 * unreadable text. Nothing is kept between calls.
 */
#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"

#include <sstream>

namespace webrtc {

// These strings are matched exactly, including case, and an entry with any other spelling is
// ignored without an error. Not all of them start with "goog", so take the prefix from here rather
// than assume it.
const char MediaConstraintsInterface::kEnableIPv6[] = "googIPv6";
const char MediaConstraintsInterface::kEnableDscp[] = "googDscp";
const char MediaConstraintsInterface::kCpuOveruseDetection[] =
    "googCpuOveruseDetection";
const char MediaConstraintsInterface::kEnableRtpDataChannels[] =
    "RtpDataChannels";
const char MediaConstraintsInterface::kEnableVideoSuspendBelowMinBitrate[] =
    "googSuspendBelowMinBitrate";
const char MediaConstraintsInterface::kScreencastMinBitrate[] =
    "googScreencastMinBitrate";
const char MediaConstraintsInterface::kCombinedAudioVideoBwe[] =
    "googCombinedAudioVideoBwe";
const char MediaConstraintsInterface::kEnableDtlsSrtp[] =
    "DtlsSrtpKeyAgreement";
const char MediaConstraintsInterface::kGoogEchoCancellation[] =
    "googEchoCancellation";
const char MediaConstraintsInterface::kExtendedFilterEchoCancellation[] =
    "googEchoCancellation2";
const char MediaConstraintsInterface::kDAEchoCancellation[] =
    "googDAEchoCancellation";
const char MediaConstraintsInterface::kAutoGainControl[] =
    "googAutoGainControl";
const char MediaConstraintsInterface::kExperimentalAutoGainControl[] =
    "googAutoGainControl2";
const char MediaConstraintsInterface::kNoiseSuppression[] =
    "googNoiseSuppression";
const char MediaConstraintsInterface::kExperimentalNoiseSuppression[] =
    "googNoiseSuppression2";
const char MediaConstraintsInterface::kIntelligibilityEnhancer[] =
    "intelligibilityEnhancer";
const char MediaConstraintsInterface::kLevelControl[] = "levelControl";
const char MediaConstraintsInterface::kHighpassFilter[] = "googHighpassFilter";
const char MediaConstraintsInterface::kTypingNoiseDetection[] =
    "googTypingNoiseDetection";
const char MediaConstraintsInterface::kAudioMirroring[] = "googAudioMirroring";
const char MediaConstraintsInterface::kLevelControlInitialPeakLevelDBFS[] =
    "levelControlInitialPeakLevelDBFS";
const char MediaConstraintsInterface::kAudioNetworkAdaptorConfig[] =
    "googAudioNetworkAdaptorConfig";
// Neither copy function below reads the five keys from here on.
const char MediaConstraintsInterface::kOfferToReceiveAudio[] = "OfferToReceiveAudio";
const char MediaConstraintsInterface::kOfferToReceiveVideo[] = "OfferToReceiveVideo";
const char MediaConstraintsInterface::kVoiceActivityDetection[] = "VoiceActivityDetection";
const char MediaConstraintsInterface::kIceRestart[] = "IceRestart";
const char MediaConstraintsInterface::kUseRtpMux[] = "googUseRtpMUX";

// Scans in list order, so the earliest of duplicate keys wins. |value| is written only on a match
// and keeps its content otherwise.
bool MediaConstraintsInterface::Constraints::FindFirst(
    const std::string& key, std::string* value) const {
  for (const Constraint& constraint : *this) {
    if (constraint.key == key) {
      *value = constraint.value;
      return true;
    }
  }
  return false;
}

namespace {

// The value text of |key|: mandatory entries first, counted.
bool FindConstraintText(const MediaConstraintsInterface* constraints,
                        const std::string& key, std::string* text,
                        size_t* mandatory_constraints) {
  // Null constraints behave like two empty lists: nothing is found, counted or written.
  if (!constraints) return false;
  // A mandatory hit returns before the optional list is consulted. It is counted here, ahead of
  // any parsing, so a mandatory entry with unreadable text still counts.
  if (constraints->GetMandatory().FindFirst(key, text)) {
    if (mandatory_constraints) ++*mandatory_constraints;
    return true;
  }
  return constraints->GetOptional().FindFirst(key, text);
}

// Extraction skips leading blanks and stops at the first character that does not fit, so "12px"
// reads as 12 and " true!" as true. A missing key leaves |value| alone, but a failed read may
// overwrite it: "yes" stores false in a bool, "abc" stores 0 in an int, and a number too large for
// an int stores the largest int.
template <class T>
bool FindAndRead(const MediaConstraintsInterface* constraints,
                 const std::string& key, T* value,
                 size_t* mandatory_constraints) {
  std::string text;
  if (!FindConstraintText(constraints, key, &text, mandatory_constraints))
    return false;
  std::istringstream stream(text);
  // With boolalpha a bool must be spelled "true" or "false"; "1" and "True" fail. The flag has no
  // effect on numbers.
  stream >> std::boolalpha >> *value;
  // Reading "42" to its end sets the stream's end-of-file bit, which is still a success, so only
  // fail() is tested.
  return !stream.fail();
}

// Sets |option| when |key| is found and reads.
template <class T>
void SetOptionalFromConstraint(const MediaConstraintsInterface* constraints,
                               const std::string& key,
                               std::optional<T>* option) {
  // Parsing goes into a local because a failed read can write to its target. This way |option|
  // keeps its earlier state, set or unset, unless the read succeeds.
  T value{};
  if (FindAndRead(constraints, key, &value, nullptr)) *option = value;
}

}  // namespace

// The template is local to this file, so these two overloads decide which types other code can
// read: bool and int.
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key, bool* value,
                    size_t* mandatory_constraints) {
  return FindAndRead(constraints, key, value, mandatory_constraints);
}

bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key, int* value,
                    size_t* mandatory_constraints) {
  return FindAndRead(constraints, key, value, mandatory_constraints);
}

void CopyConstraintsIntoRtcConfiguration(
    const MediaConstraintsInterface* constraints,
    RTCConfiguration* configuration) {
  if (!constraints) return;
  using M = MediaConstraintsInterface;
  // May stay uninitialized, since it is read only after a successful lookup has stored a value.
  // The key is positive and the field negative, hence the inversion: "false" for the key sets
  // disable_ipv6 to true.
  bool enable_ipv6;
  if (FindConstraint(constraints, M::kEnableIPv6, &enable_ipv6, nullptr))
    configuration->disable_ipv6 = !enable_ipv6;
  // The plain bools are parsed in place and the result is ignored. An absent key keeps the field's
  // value, but unreadable text such as "yes" turns it to false, even where the default is true.
  FindConstraint(constraints, M::kEnableDscp, &configuration->enable_dscp,
                 nullptr);
  FindConstraint(constraints, M::kCpuOveruseDetection,
                 &configuration->enable_cpu_overuse_detection, nullptr);
  FindConstraint(constraints, M::kEnableRtpDataChannels,
                 &configuration->enable_rtp_data_channel, nullptr);
  FindConstraint(constraints, M::kEnableVideoSuspendBelowMinBitrate,
                 &configuration->suspend_below_min_bitrate, nullptr);
  // For these fields unset is a state of its own, distinct from 0 or false, so unreadable text
  // must not set them. "300kbps" still reads as 300.
  SetOptionalFromConstraint(constraints, M::kScreencastMinBitrate,
                            &configuration->screencast_min_bitrate);
  SetOptionalFromConstraint(constraints, M::kCombinedAudioVideoBwe,
                            &configuration->combined_audio_video_bwe);
  SetOptionalFromConstraint(constraints, M::kEnableDtlsSrtp,
                            &configuration->enable_dtls_srtp);
}

void CopyConstraintsIntoAudioOptions(
    const MediaConstraintsInterface* constraints,
    cricket::AudioOptions* options) {
  if (!constraints) return;
  using M = MediaConstraintsInterface;
  // Pairs a key with the member it sets, so that one loop serves them all; a further bool option
  // needs just another row.
  struct BoolOption {
    const char* key;
    std::optional<bool> cricket::AudioOptions::*option;
  };
  const BoolOption kBoolOptions[] = {
      {M::kGoogEchoCancellation, &cricket::AudioOptions::echo_cancellation},
      {M::kExtendedFilterEchoCancellation,
       &cricket::AudioOptions::extended_filter_aec},
      {M::kDAEchoCancellation, &cricket::AudioOptions::delay_agnostic_aec},
      {M::kAutoGainControl, &cricket::AudioOptions::auto_gain_control},
      {M::kExperimentalAutoGainControl,
       &cricket::AudioOptions::experimental_agc},
      {M::kNoiseSuppression, &cricket::AudioOptions::noise_suppression},
      {M::kExperimentalNoiseSuppression,
       &cricket::AudioOptions::experimental_ns},
      {M::kIntelligibilityEnhancer,
       &cricket::AudioOptions::intelligibility_enhancer},
      {M::kLevelControl, &cricket::AudioOptions::level_control},
      {M::kHighpassFilter, &cricket::AudioOptions::highpass_filter},
      {M::kTypingNoiseDetection, &cricket::AudioOptions::typing_detection},
      {M::kAudioMirroring, &cricket::AudioOptions::stereo_swapping},
  };
  for (const BoolOption& entry : kBoolOptions)
    SetOptionalFromConstraint(constraints, entry.key, &(options->*entry.option));
  // The type to parse is deduced from the field, which lets a fractional value such as "-12.5"
  // through.
  SetOptionalFromConstraint(constraints, M::kLevelControlInitialPeakLevelDBFS,
                            &options->level_control_initial_peak_level_dbfs);
  // Taken as raw text, because stream extraction would cut it at the first blank and fail on an
  // empty value. A key that is present with an empty value therefore still sets the config.
  std::string adaptor_config;
  if (FindConstraintText(constraints, M::kAudioNetworkAdaptorConfig,
                         &adaptor_config, nullptr))
    options->audio_network_adaptor_config = adaptor_config;
  // Tests the field rather than the lookup, so a config the caller had stored beforehand switches
  // the adaptor on as well. Nothing here switches it off.
  if (options->audio_network_adaptor_config)
    options->audio_network_adaptor = true;
}

}  // namespace webrtc
