/*
 * Keeps a set of accepted SSRCs that packet lookups read and stream changes write under one mutex;
 * header parsing and logging stay outside the lock.
 */
#include "webrtc/pc/bundlefilter.h"

#include <utility>
#include <vector>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

bool BundleFilter::DemuxPacket(const uint8_t* data, size_t length) const {
  uint32_t ssrc = 0;
  if (!IsRtpPacket(data, length) || !GetRtpSsrc(data, length, &ssrc))
    return false;
  rtc::MutexLock lock(&mutex_);
  return ssrcs_.count(ssrc) > 0;
}

void BundleFilter::AddStream(const StreamParams& stream) {
  // Each SSRC with its log text, in the order they are added and logged.
  std::vector<std::pair<uint32_t, const char*>> added;
  std::vector<uint32_t> primaries;
  stream.GetPrimarySsrcs(&primaries);
  for (uint32_t primary : primaries) {
    uint32_t fec = 0;
    // With FID {1000, 1001} and FEC-FR {1000, 1002} the order is 1002, 1000, 1001: a FEC partner
    // precedes its primary, and FID partners follow the last primary.
    if (stream.GetSecondarySsrc(kFecFrSsrcGroupSemantics, primary, &fec))
      added.emplace_back(fec, "Add bundle filter fec ssrc: ");
    added.emplace_back(primary, "Add bundle filter ssrc: ");
  }
  std::vector<uint32_t> fids;
  stream.GetSecondarySsrcs(kFidSsrcGroupSemantics, primaries, &fids);
  for (uint32_t fid : fids)
    added.emplace_back(fid, "Add bundle filter fid ssrc: ");

  {
    rtc::MutexLock lock(&mutex_);
    // One lock for the whole list, so a lookup never sees a stream half added. A repeated SSRC is
    // stored once, and one removal drops it.
    for (const auto& entry : added)
      ssrcs_.insert(entry.first);
  }
  for (const auto& [ssrc, text] : added)
    RTC_LOG(LS_INFO) << text << ssrc;
}

void BundleFilter::RemoveSsrc(uint32_t ssrc) {
  {
    rtc::MutexLock lock(&mutex_);
    if (ssrcs_.erase(ssrc) == 0)
      return;
  }
  RTC_LOG(LS_INFO) << "Remove bundle filter fid ssrc: " << ssrc;
}

}  // namespace cricket
