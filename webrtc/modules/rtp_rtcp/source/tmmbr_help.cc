#include "webrtc/modules/rtp_rtcp/source/tmmbr_help.h"

#include <algorithm>
#include <limits>

namespace webrtc {
namespace {

struct BoundingMember {
  rtcp::TmmbItem item;
  // Packet rate at which this member starts to bound, and beyond which it
  // gives way to the next one.
  float intersection;
  float max_packet_rate;
};

float MaxPacketRate(const rtcp::TmmbItem& item) {
  if (item.packet_overhead() == 0)
    return std::numeric_limits<float>::max();
  return static_cast<float>(item.bitrate_bps()) / item.packet_overhead();
}

// The packet rate at which `candidate` and `member` ask for the same total
// rate. The bitrate difference is signed: a candidate with more overhead but a
// lower bitrate dominates the member, which then leaves (RFC 5104's geometry).
float CrossingPacketRate(const rtcp::TmmbItem& candidate, const rtcp::TmmbItem& member) {
  float bitrate_difference = static_cast<float>(static_cast<int64_t>(candidate.bitrate_bps()) -
                                                static_cast<int64_t>(member.bitrate_bps()));
  int overhead_difference = candidate.packet_overhead() - member.packet_overhead();
  return bitrate_difference / overhead_difference;
}

}  // namespace

std::vector<rtcp::TmmbItem> TMMBRHelp::FindBoundingSet(std::vector<rtcp::TmmbItem> candidates) {
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [](const rtcp::TmmbItem& item) { return item.bitrate_bps() == 0; }),
                   candidates.end());
  if (candidates.size() <= 1)
    return candidates;

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const rtcp::TmmbItem& a, const rtcp::TmmbItem& b) {
                     return a.packet_overhead() < b.packet_overhead();
                   });
  // Of equal overheads only the lowest bitrate can bound (the first met of equal ones).
  std::vector<rtcp::TmmbItem> distinct;
  for (const rtcp::TmmbItem& item : candidates) {
    if (!distinct.empty() && distinct.back().packet_overhead() == item.packet_overhead()) {
      if (item.bitrate_bps() < distinct.back().bitrate_bps())
        distinct.back() = item;
      continue;
    }
    distinct.push_back(item);
  }

  // The lowest bitrate starts the set; of equal ones the highest overhead.
  size_t first = 0;
  for (size_t i = 1; i < distinct.size(); ++i) {
    if (distinct[i].bitrate_bps() <= distinct[first].bitrate_bps())
      first = i;
  }
  std::vector<BoundingMember> set = {{distinct[first], 0.0f, MaxPacketRate(distinct[first])}};
  // Candidates with less overhead than the first member never bound it.
  for (size_t i = first + 1; i < distinct.size(); ++i) {
    const rtcp::TmmbItem& candidate = distinct[i];
    for (;;) {
      const BoundingMember& last = set.back();
      float packet_rate = CrossingPacketRate(candidate, last.item);
      // The first member always stays: every later candidate asks for more.
      if (packet_rate <= last.intersection && set.size() > 1) {
        set.pop_back();
        continue;
      }
      if (packet_rate > last.intersection && packet_rate < last.max_packet_rate)
        set.push_back({candidate, packet_rate, MaxPacketRate(candidate)});
      break;
    }
  }

  std::vector<rtcp::TmmbItem> bounding_set;
  for (const BoundingMember& member : set)
    bounding_set.push_back(member.item);
  return bounding_set;
}

bool TMMBRHelp::IsOwner(const std::vector<rtcp::TmmbItem>& bounding_set, uint32_t ssrc) {
  for (const rtcp::TmmbItem& item : bounding_set) {
    if (item.ssrc() == ssrc)
      return true;
  }
  return false;
}

uint64_t TMMBRHelp::CalcMinBitrateBps(const std::vector<rtcp::TmmbItem>& candidates) {
  uint64_t min_bitrate_bps = std::numeric_limits<uint64_t>::max();
  for (const rtcp::TmmbItem& item : candidates)
    min_bitrate_bps = std::min(min_bitrate_bps, item.bitrate_bps());
  return min_bitrate_bps;
}

}  // namespace webrtc
