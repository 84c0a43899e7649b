#ifndef WEBRTC_PC_BUNDLEFILTER_H_
#define WEBRTC_PC_BUNDLEFILTER_H_

#include <stddef.h>
#include <stdint.h>

#include <set>

#include "webrtc/media/base/streamparams.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace cricket {

// Accepts a received RTP packet only when its SSRC belongs to a remote
// stream of the channel: a primary SSRC, its "FEC-FR" SSRC or its "FID"
// retransmission SSRC. Streams are added and removed on the worker thread
// while the network thread demultiplexes, so the set is under a lock.
class BundleFilter {
 public:
  BundleFilter() = default;
  BundleFilter(const BundleFilter&) = delete;
  BundleFilter& operator=(const BundleFilter&) = delete;

  // Whether the bytes are an RTP packet of an added SSRC.
  bool DemuxPacket(const uint8_t* data, size_t length) const;
  // Adds the stream's primary SSRCs with their FEC-FR and FID partners.
  void AddStream(const StreamParams& stream);
  // Removes this SSRC only; its partners stay until removed themselves.
  void RemoveSsrc(uint32_t ssrc);

 private:
  mutable rtc::Mutex mutex_;
  std::set<uint32_t> ssrcs_ RTC_GUARDED_BY(mutex_);
};

}  // namespace cricket

#endif  // WEBRTC_PC_BUNDLEFILTER_H_
