#ifndef WEBRTC_API_STATS_RTCSTATSREPORT_H_
#define WEBRTC_API_STATS_RTCSTATSREPORT_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "webrtc/api/stats/rtcstats.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// The statistics objects of one gathering, by id in byte order of the id.
// Filled by one thread at a time; once handed out only read. Its reference
// count is atomic.
class RTCStatsReport : public rtc::RefCountInterface {
 public:
  using StatsMap = std::map<std::string, std::unique_ptr<const RTCStats>>;

  // Walks the objects in id order.
  class ConstIterator {
   public:
    explicit ConstIterator(StatsMap::const_iterator it) : it_(it) {}
    const RTCStats& operator*() const { return *it_->second; }
    const RTCStats* operator->() const { return it_->second.get(); }
    ConstIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const ConstIterator& other) const {
      return it_ == other.it_;
    }
    bool operator!=(const ConstIterator& other) const {
      return it_ != other.it_;
    }

   private:
    StatsMap::const_iterator it_;
  };

  // A new empty report with one reference.
  static rtc::scoped_refptr<RTCStatsReport> Create(int64_t timestamp_us);

  RTCStatsReport(const RTCStatsReport&) = delete;
  RTCStatsReport& operator=(const RTCStatsReport&) = delete;

  int64_t timestamp_us() const { return timestamp_us_; }

  // Takes the object under its id. An id already present keeps its object;
  // the offered one is destroyed.
  void Add(std::unique_ptr<const RTCStats> stats);
  // The object with that id, or null.
  const RTCStats* Find(const std::string& id) const;
  // Moves every object of |other| here by Add; |other| is left empty.
  void MergeFrom(const rtc::scoped_refptr<RTCStatsReport>& other);

  size_t size() const { return stats_.size(); }
  ConstIterator begin() const { return ConstIterator(stats_.begin()); }
  ConstIterator end() const { return ConstIterator(stats_.end()); }

 protected:
  explicit RTCStatsReport(int64_t timestamp_us) : timestamp_us_(timestamp_us) {}
  ~RTCStatsReport() override = default;

 private:
  const int64_t timestamp_us_;
  StatsMap stats_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_STATS_RTCSTATSREPORT_H_
