/*
 * Turns raw packet bytes into an RtpHeaderInfo with the help of a table of extension ids that
 * callers change at run time. One lock guards the table: Parse copies it and works on the copy,
 * while registering, deregistering and looking up an id hold the lock for the whole call. IsRtcp
 * needs neither.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"

#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {
namespace {

class RtpHeaderParserImpl : public RtpHeaderParser {
 public:
  bool Parse(const uint8_t* packet, size_t length, RtpHeaderInfo* header) const override {
    header->Reset();
    RtpHeaderExtensionMap map;
    {
      // Held for the copy alone, so parsing does not block registration; a change made meanwhile
      // counts from the next Parse.
      rtc::CritScope lock(&lock_);
      map = extension_map_;
    }
    return RtpUtility::RtpHeaderParser(packet, length).Parse(header, &map);
  }

  bool RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) override {
    rtc::CritScope lock(&lock_);
    return extension_map_.RegisterByType(id, type);
  }

  bool DeregisterRtpHeaderExtension(RTPExtensionType type) override {
    rtc::CritScope lock(&lock_);
    extension_map_.Deregister(type);
    // Also true when the type was not registered.
    return true;
  }

  uint8_t GetRegisteredId(RTPExtensionType type) const override {
    rtc::CritScope lock(&lock_);
    return extension_map_.GetId(type);
  }

 private:
  rtc::CriticalSection lock_;
  RtpHeaderExtensionMap extension_map_ RTC_GUARDED_BY(lock_);
};

}  // namespace

std::unique_ptr<RtpHeaderParser> RtpHeaderParser::Create() {
  return std::make_unique<RtpHeaderParserImpl>();
}

bool RtpHeaderParser::IsRtcp(const uint8_t* packet, size_t length) {
  return RtpUtility::RtpHeaderParser(packet, length).IsRtcp();
}

}  // namespace webrtc
