#ifndef WEBRTC_API_MEDIACONSTRAINTS_MEDIACONSTRAINTSINTERFACE_H_
#define WEBRTC_API_MEDIACONSTRAINTS_MEDIACONSTRAINTSINTERFACE_H_

#include <string>
#include <vector>

#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/media/base/audiooptions.h"

namespace webrtc {

// Key/value settings handed to the peer connection factory, the peer
// connection and offer/answer creation: a mandatory and an optional list,
// in each of which the first entry of a key wins.
class MediaConstraintsInterface {
 public:
  struct Constraint {
    Constraint(const std::string& key, const std::string& value)
        : key(key), value(value) {}
    std::string key;
    std::string value;
  };

  class Constraints : public std::vector<Constraint> {
   public:
    // The value of the first entry of |key| (exact); false when none.
    bool FindFirst(const std::string& key, std::string* value) const;
  };

  virtual const Constraints& GetMandatory() const = 0;
  virtual const Constraints& GetOptional() const = 0;

  // The keys copied into the configuration and the audio options.
  static const char kEnableIPv6[];
  static const char kEnableDscp[];
  static const char kCpuOveruseDetection[];
  static const char kEnableRtpDataChannels[];
  static const char kEnableVideoSuspendBelowMinBitrate[];
  static const char kScreencastMinBitrate[];
  static const char kCombinedAudioVideoBwe[];
  static const char kEnableDtlsSrtp[];
  static const char kGoogEchoCancellation[];
  static const char kExtendedFilterEchoCancellation[];
  static const char kDAEchoCancellation[];
  static const char kAutoGainControl[];
  static const char kExperimentalAutoGainControl[];
  static const char kNoiseSuppression[];
  static const char kExperimentalNoiseSuppression[];
  static const char kIntelligibilityEnhancer[];
  static const char kLevelControl[];
  static const char kHighpassFilter[];
  static const char kTypingNoiseDetection[];
  static const char kAudioMirroring[];
  static const char kLevelControlInitialPeakLevelDBFS[];
  static const char kAudioNetworkAdaptorConfig[];
  // The keys of offer and answer requests.
  static const char kOfferToReceiveAudio[];
  static const char kOfferToReceiveVideo[];
  static const char kVoiceActivityDetection[];
  static const char kIceRestart[];
  static const char kUseRtpMux[];

 protected:
  virtual ~MediaConstraintsInterface() = default;
};

// Looks |key| up among the mandatory entries, then the optional ones, and
// reads its value ("true"/"false", or a decimal int, trailing text ignored).
// A mandatory entry counts in |mandatory_constraints| (may be null) and is
// final even when it does not read. False when absent or unreadable; an
// unreadable bool leaves false in |value|.
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key, bool* value,
                    size_t* mandatory_constraints);
bool FindConstraint(const MediaConstraintsInterface* constraints,
                    const std::string& key, int* value,
                    size_t* mandatory_constraints);

// Copies the known keys into |configuration| / |options|; absent
// constraints change nothing.
void CopyConstraintsIntoRtcConfiguration(
    const MediaConstraintsInterface* constraints,
    RTCConfiguration* configuration);
void CopyConstraintsIntoAudioOptions(
    const MediaConstraintsInterface* constraints,
    cricket::AudioOptions* options);

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIACONSTRAINTS_MEDIACONSTRAINTSINTERFACE_H_
