#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSION_MAP_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSION_MAP_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"

namespace webrtc {

// The binding of one-byte extension ids (1-15) to extension types for one
// stream. Not locked.
class RtpHeaderExtensionMap {
 public:
  static constexpr int kMinId = 1;
  static constexpr int kMaxId = 15;
  static constexpr uint8_t kInvalidId = 0;

  RtpHeaderExtensionMap() = default;
  // Registers each entry by URI, in order; entries that fail are skipped.
  explicit RtpHeaderExtensionMap(const std::vector<RtpExtension>& extensions);

  // False (logged) for an unknown URI, an id outside 1-15 or an id bound to
  // another type.
  bool RegisterByUri(int id, const std::string& uri);
  bool RegisterByType(int id, RTPExtensionType type);
  template <typename Extension>
  bool Register(int id) {
    return RegisterByType(id, Extension::kId);
  }
  // Unbinds `type` and its id.
  void Deregister(RTPExtensionType type);

  // kRtpExtensionNone for an unbound or invalid id.
  RTPExtensionType GetType(int id) const;
  // kInvalidId when `type` is not registered.
  uint8_t GetId(RTPExtensionType type) const;
  bool IsRegistered(RTPExtensionType type) const { return GetId(type) != kInvalidId; }

  // The header bytes the registered ones of (type, value size) take,
  // block header and word padding included; 0 when none is registered.
  size_t GetTotalLengthInBytes(
      const std::vector<std::pair<RTPExtensionType, size_t>>& extensions) const;

 private:
  bool Register(int id, RTPExtensionType type, const char* uri);

  int32_t types_[kMaxId + 1] = {};
  uint8_t ids_[kRtpExtensionNumberOfExtensions] = {};
};

// The type of `uri` for types 1-8 and 11-13; kRtpExtensionNone for any
// other text, the stream id URIs included.
RTPExtensionType StringToRtpExtensionType(const std::string& uri);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_HEADER_EXTENSION_MAP_H_
