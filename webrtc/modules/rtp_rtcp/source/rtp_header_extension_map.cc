/*
 * Keeps a two-way binding between extension ids and types in two arrays: types_ is indexed by id
 * and ids_ by type. Registration by URI or by type ends in the private Register, the one place
 * that adds a binding, and Deregister removes one. The constant table kExtensions supplies the URI
 * of each type for lookups and log text.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

struct ExtensionInfo {
  RTPExtensionType type;
  const char* (*uri)();
};

// UriOf indexes this table with type - 1, so a row inserted out of enum order would pair types
// with the wrong URI.
constexpr ExtensionInfo kExtensions[] = {
    {TransmissionOffset::kId, &TransmissionOffset::Uri},
    {AudioLevel::kId, &AudioLevel::Uri},
    {AbsoluteSendTime::kId, &AbsoluteSendTime::Uri},
    {VideoOrientation::kId, &VideoOrientation::Uri},
    {TransportSequenceNumber::kId, &TransportSequenceNumber::Uri},
    {PlayoutDelayLimits::kId, &PlayoutDelayLimits::Uri},
    {VideoContentTypeExtension::kId, &VideoContentTypeExtension::Uri},
    {VideoTimingExtension::kId, &VideoTimingExtension::Uri},
    {RtpStreamId::kId, &RtpStreamId::Uri},
    {RepairedRtpStreamId::kId, &RepairedRtpStreamId::Uri},
    {AudioRankingLevel::kId, &AudioRankingLevel::Uri},
    {PictureIdExtension::kId, &PictureIdExtension::Uri},
    {MediaExtensionData::kId, &MediaExtensionData::Uri},
};

// Types 1-13 in order.
const char* UriOf(RTPExtensionType type) { return kExtensions[type - 1].uri(); }

// Guards the places where a type is used as an array index, in UriOf and ids_; both sentinels are
// excluded.
bool IsKnownType(int type) {
  return type > kRtpExtensionNone && type < kRtpExtensionNumberOfExtensions;
}

}  // namespace

RtpHeaderExtensionMap::RtpHeaderExtensionMap(const std::vector<RtpExtension>& extensions) {
  for (const RtpExtension& extension : extensions) RegisterByUri(extension.id, extension.uri);
}

bool RtpHeaderExtensionMap::RegisterByUri(int id, const std::string& uri) {
  for (const ExtensionInfo& extension : kExtensions) {
    if (uri == extension.uri()) return Register(id, extension.type, extension.uri());
  }
  RTC_LOG(LS_WARNING) << "Unknown extension uri:'" << uri << "', id: " << id << ".";
  return false;
}

bool RtpHeaderExtensionMap::RegisterByType(int id, RTPExtensionType type) {
  if (!IsKnownType(type)) return false;
  RTC_LOG(LS_VERBOSE) << "RtpHeaderExtensionMap::RegisterByType "
                      << " id " << id << " type " << static_cast<int>(type) << " uri "
                      << UriOf(type);
  return Register(id, type, UriOf(type));
}

bool RtpHeaderExtensionMap::Register(int id, RTPExtensionType type, const char* uri) {
  // The range check must precede the reads of types_[id], which has kMaxId + 1 entries.
  if (id < kMinId || id > kMaxId) {
    RTC_LOG(LS_WARNING) << "Failed to register extension uri:'" << uri
                        << "' with invalid id:" << id << ".";
    return false;
  }
  if (types_[id] == type) {
    RTC_LOG(LS_VERBOSE) << "Reregistering extension uri:'" << uri << "', id:" << id;
    return true;
  }
  if (types_[id] != kRtpExtensionNone) {
    RTC_LOG(LS_WARNING) << "Failed to register extension uri:'" << uri << "', id:" << id
                        << ". Id already in use by extension type " << types_[id];
    return false;
  }
  types_[id] = type;
  // The latest id wins here: once ids 1 and 2 are both bound to one type, GetId gives 2 while
  // types_ still maps both.
  ids_[type] = static_cast<uint8_t>(id);
  return true;
}

void RtpHeaderExtensionMap::Deregister(RTPExtensionType type) {
  if (!IsKnownType(type)) return;
  const uint8_t id = ids_[type];
  if (id != kInvalidId) types_[id] = kRtpExtensionNone;
  ids_[type] = kInvalidId;
}

RTPExtensionType RtpHeaderExtensionMap::GetType(int id) const {
  if (id < kMinId || id > kMaxId) return kRtpExtensionNone;
  return static_cast<RTPExtensionType>(types_[id]);
}

uint8_t RtpHeaderExtensionMap::GetId(RTPExtensionType type) const {
  if (!IsKnownType(type)) return kInvalidId;
  return ids_[type];
}

size_t RtpHeaderExtensionMap::GetTotalLengthInBytes(
    const std::vector<std::pair<RTPExtensionType, size_t>>& extensions) const {
  size_t values_size = 0;
  for (const auto& extension : extensions) {
    // Each value is preceded by a one-byte element header, hence the + 1.
    if (IsRegistered(extension.first)) values_size += extension.second + 1;
  }
  if (values_size == 0) return 0;
  constexpr size_t kBlockHeaderSize = 4;
  // Adding 3 before the integer division rounds up to whole 32-bit words: values of 3 and 2 bytes
  // give 4 + 4 + 3 = 11, and 14 / 4 * 4 = 12.
  return (kBlockHeaderSize + values_size + 3) / 4 * 4;
}

RTPExtensionType StringToRtpExtensionType(const std::string& uri) {
  for (const ExtensionInfo& extension : kExtensions) {
    // Both stream id types can still be registered through RegisterByUri, which searches the same
    // table without this exclusion.
    if (extension.type == kRtpExtensionRtpStreamId ||
        extension.type == kRtpExtensionRepairedRtpStreamId)
      continue;
    if (uri == extension.uri()) return extension.type;
  }
  return kRtpExtensionNone;
}

}  // namespace webrtc
