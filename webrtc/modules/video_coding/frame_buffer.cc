/*
 * Holds received frames in an ordered map until their references are met and their decode time has
 * come. InsertFrame links a frame to its references, marks it and its waiting dependents
 * continuous, and sets the event. NextFrame picks a candidate under the lock, sleeps on the event
 * without it, then takes the lock again to hand the frame out, feed the jitter estimator and
 * release the frame's dependents. Both sides meet in the map and three iterators into it: last
 * decoded, last continuous and next. Clearing the map must therefore reset these iterators in the
 * same critical section.
 */
#include "webrtc/modules/video_coding/frame_buffer.h"

#include <stdlib.h>

#include <algorithm>
#include <queue>
#include <utility>

#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/system_wrappers/include/option_map.h"

namespace webrtc {
namespace {

constexpr int64_t kFullBufferReportIntervalMs = 1000;
// The same bound as an int, for the signed counters that are decremented towards zero.
constexpr int kMaxReferences = static_cast<int>(FrameObject::kMaxFrameReferences);
// The picture-gap histogram: Q30 probabilities, each update forgets by
// 32538 / 32768 and adds the rest to the new sample's bucket.
constexpr uint32_t kQ30One = 1u << 30;
constexpr uint32_t kGapForgetQ15 = 32538;
// The weight of a new sample: 230 / 32768, about 0.7 %, moved from Q15 to Q30. Forgetting and
// adding thus cancel out, and the histogram keeps a total of 1.
constexpr uint32_t kGapAddQ30 = (32768 - kGapForgetQ15) << 15;
constexpr uint32_t kGapQuantileQ30 = 53687091;  // 0.05.
constexpr int64_t kGapBucketMs = 20;

}  // namespace

// Orders by 16-bit wrap-around, so 65535 sorts before 0. The order is consistent only while the
// stored ids span less than half the id range; InsertFrame clears the map when a new key would
// break this.
bool FrameBuffer::OlderKeyFirst::operator()(const PictureKey& a, const PictureKey& b) const {
  if (a.picture_id == b.picture_id) return a.spatial_layer < b.spatial_layer;
  return IsNewerSequenceNumber(b.picture_id, a.picture_id);
}

// The iterators start at end(), which stands for "none" throughout. The clock watch holds a
// pointer to the event, so the event has to be declared before it.
FrameBuffer::FrameBuffer(Clock* clock, VCMFrameJitterEstimator* jitter_estimator,
                         VCMRenderTiming* timing, VideoReceiveStatisticsCallback* stats_callback)
    : clock_(clock),
      jitter_estimator_(jitter_estimator),
      timing_(timing),
      stats_callback_(stats_callback),
      stream_jitter_opt_(OptionMapHolds("enable_stream_jitter_opt", "true")),
      new_continuous_frame_event_(false, false),
      clock_watch_(&new_continuous_frame_event_),
      last_decoded_frame_it_(frames_.end()),
      last_continuous_frame_it_(frames_.end()),
      next_frame_it_(frames_.end()) {
  // The bucket array has no initializer of its own, so it must be filled before the first update
  // reads it.
  ResetGapHistogram();
  rtc::AddTimeAdvancedListener(&clock_watch_);
}

// The listener points into this object and must be unregistered before the members go away.
FrameBuffer::~FrameBuffer() { rtc::RemoveTimeAdvancedListener(&clock_watch_); }

// Checks that can drop the frame or clear the buffer run first, then the reference bookkeeping,
// and only then is the frame stored. A dropped frame still returns the current continuous id, so
// the caller gets a usable answer either way.
int FrameBuffer::InsertFrame(std::unique_ptr<FrameObject> frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "FrameBuffer::InsertFrame");
  // Runs before the lock is taken, so this callback does not execute under the mutex. It also
  // counts frames that are dropped further down.
  if (stats_callback_) {
    stats_callback_->OnFrameCompleted(frame->num_references == 0, frame->size(),
                                      frame->newest_arrival_time_ms);
  }
  rtc::MutexLock lock(&mutex_);
  const PictureKey key{frame->picture_id, frame->spatial_layer};
  int last_continuous_picture_id = LastContinuousPictureId();

  if (!ValidReferences(*frame)) {
    RTC_LOG(LS_WARNING) << "Frame with (picture_id:spatial_id) (" << key.picture_id << ":"
                        << static_cast<int>(key.spatial_layer)
                        << ") has invalid frame references, dropping frame.";
    return last_continuous_picture_id;
  }

  // The new frame is not refused: the buffer is emptied and the insertion goes on. The warning is
  // limited to one a second and carries the number of times the buffer was full since the previous
  // one.
  if (frames_buffered_ >= kMaxFramesBuffered) {
    ++full_buffer_count_;
    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (now_ms - last_full_buffer_report_ms_ > kFullBufferReportIntervalMs) {
      RTC_LOG(LS_WARNING) << "During past 1 second:" << full_buffer_count_
                          << " frames should be inserted. Clear full Frame Buffer";
      full_buffer_count_ = 0;
      last_full_buffer_report_ms_ = now_ms;
    }
    ClearAndReset();
    last_continuous_picture_id = -1;
  }

  // The stream index rides on tid / 3, taken as an unsigned 16-bit value.
  const int stream_index = static_cast<uint16_t>(frame->tid) / 3;
  // Base-layer frames are compared by stream index: tid 0 to 2 gives 0, tid 3 to 5 gives 1, so
  // going from tid 2 to tid 3 is a switch. Higher layers are compared with the layer stored last,
  // where 0 means there is nothing to compare with.
  const bool stream_switch =
      key.spatial_layer == 0
          ? last_stream_index_ != -1 && last_stream_index_ != stream_index
          : last_spatial_layer_ != 0 && last_spatial_layer_ != key.spatial_layer;
  if (stream_switch) {
    RTC_LOG(LS_INFO) << "when simulcast downlink case, big and small switching was detected, "
                        "clearing buffer.";
    ClearAndReset();
    last_continuous_picture_id = -1;
  }

  // The key is at or before the last decoded one. A newer timestamp on a frame without references
  // means that the ids were restarted, so decoding can begin afresh from it; otherwise the frame
  // is too late, as the decode cursor never moves back.
  if (last_decoded_frame_it_ != frames_.end() &&
      !OlderKeyFirst()(last_decoded_frame_it_->first, key)) {
    if (IsNewerTimestamp(frame->Timestamp(), last_decoded_timestamp_) &&
        frame->num_references == 0) {
      RTC_LOG(LS_WARNING) << "A jump in picture id was detected, clearing buffer.";
      ClearBuffer();
      last_continuous_picture_id = -1;
    } else {
      RTC_LOG(LS_WARNING) << "Frame with (picture_id:spatial_id) (" << key.picture_id << ":"
                          << static_cast<int>(key.spatial_layer)
                          << ") inserted after frame ("
                          << last_decoded_frame_it_->first.picture_id << ":"
                          << static_cast<int>(last_decoded_frame_it_->first.spatial_layer)
                          << ") was handed off for decoding, dropping frame.";
      return last_continuous_picture_id;
    }
  }

  // Being older than the first key and newer than the last at once is possible only through
  // wrap-around. With 10000 to 40000 stored, 50000 is newer than 40000, yet 10000 counts as newer
  // than 50000. Inserting it would break the map's ordering.
  if (!frames_.empty() && OlderKeyFirst()(key, frames_.begin()->first) &&
      OlderKeyFirst()(frames_.rbegin()->first, key)) {
    RTC_LOG(LS_WARNING) << "A jump in picture id was detected, clearing buffer.";
    ClearBuffer();
    last_continuous_picture_id = -1;
  }

  // Finds the empty entry that a newer frame may have created by referring to this one, with its
  // list of dependents, or makes a new entry. Only an entry that already holds a frame is a
  // duplicate.
  FrameMap::iterator info = frames_.emplace(key, FrameEntry()).first;
  if (info->second.frame) {
    RTC_LOG(LS_WARNING) << "Frame with (picture_id:spatial_id) (" << key.picture_id << ":"
                        << static_cast<int>(key.spatial_layer)
                        << ") already inserted, dropping frame.";
    return last_continuous_picture_id;
  }
  if (!UpdateFrameInfoWithIncomingFrame(*frame, info)) return last_continuous_picture_id;

  // Remembered only for frames that passed the checks, so a dropped frame cannot cause a stream
  // switch at the next insertion.
  last_stream_index_ = stream_index;
  last_spatial_layer_ = key.spatial_layer;
  UpdatePlayoutDelays(*frame);
  if (stream_jitter_opt_) UpdateStreamJitter(*frame);
  // With the option off the delay stays at its initial 0, so the estimator is handed 0.
  jitter_estimator_->SetStreamJitterDelay(stream_jitter_delay_ms_);

  info->second.frame = std::move(frame);
  ++frames_buffered_;

  // A frame that still lacks a reference gives NextFrame nothing new to hand out, so the event is
  // set only on this path.
  if (info->second.missing_for_continuity == 0) {
    info->second.continuous = true;
    PropagateContinuity(info);
    last_continuous_picture_id = LastContinuousPictureId();
    new_continuous_frame_event_.Set();
  }
  return last_continuous_picture_id;
}

// Each round chooses a frame, waits and checks again. The chosen iterator is a member shared
// across the unlocked wait, so that a clear can void it; for the same reason only one thread at a
// time may be in this method.
FrameBuffer::FrameWaitResult FrameBuffer::NextFrame(int64_t max_wait_ms,
                                                    std::unique_ptr<FrameObject>* frame_out) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "FrameBuffer::NextFrame");
  // Fixed once, so that repeated wake-ups do not extend the caller's total wait.
  const int64_t latest_return_time_ms = clock_->TimeInMilliseconds() + max_wait_ms;
  for (;;) {
    int64_t wait_ms = max_wait_ms;
    {
      const int64_t now_ms = clock_->TimeInMilliseconds();
      rtc::MutexLock lock(&mutex_);
      // Reset under the lock and before the scan: whatever was signalled earlier is seen by this
      // scan, and a later insertion or stop sets the event again and ends the wait.
      new_continuous_frame_event_.Reset();
      if (stopped_) return kStopped;
      next_frame_it_ = frames_.end();
      FrameMap::iterator it =
          last_decoded_frame_it_ == frames_.end() ? frames_.begin() : std::next(last_decoded_frame_it_);
      // Nothing past the newest continuous frame can qualify. Frames handed out are continuous
      // themselves, so this cursor is never behind the last decoded one and the loop reaches its
      // end.
      const FrameMap::iterator scan_end = last_continuous_frame_it_ == frames_.end()
                                              ? frames_.end()
                                              : std::next(last_continuous_frame_it_);
      for (; last_continuous_frame_it_ != frames_.end() && it != scan_end; ++it) {
        // A continuous frame can still wait for a reference that was received but not yet handed
        // out.
        if (!it->second.continuous || it->second.missing_for_decodability > 0) continue;
        FrameObject* frame = it->second.frame.get();
        if (!frame) continue;
        next_frame_it_ = it;
        // -1 marks a render time not yet estimated. The estimate is stored in the frame, so later
        // rounds keep it.
        if (frame->RenderTime() == -1)
          frame->render_time_ms = timing_->EstimateRenderTime(frame->Timestamp(), now_ms);
        wait_ms = timing_->WaitTimeUntilDecode(frame->RenderTime(), now_ms);
        break;
      }
    }
    const int64_t waited_from_ms = clock_->TimeInMilliseconds();
    // An overdue frame gives a negative wait, which becomes 0. With 200 ms allowed, a frame due in
    // 30 ms is waited for 30 ms; one due in 500 ms is waited for 200 ms and then handed out at the
    // deadline.
    wait_ms = std::max<int64_t>(std::min(wait_ms, latest_return_time_ms - waited_from_ms), 0);
    // Woken by a new continuous frame, a stop or a moved test clock: look again.
    if (new_continuous_frame_event_.Wait(static_cast<int>(wait_ms))) continue;
    // The wait ran in real time; under a test clock that did not move, the
    // clock's time has not come yet.
    if (clock_->TimeInMilliseconds() < waited_from_ms + wait_ms) continue;

    rtc::MutexLock lock(&mutex_);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (stopped_) return kStopped;
    if (next_frame_it_ == frames_.end()) {
      // Nothing decodable, or the buffer was cleared meanwhile.
      if (latest_return_time_ms - now_ms > 0) continue;
      return kTimeout;
    }

    FrameEntry& entry = next_frame_it_->second;
    // The entry stays in the map without its frame. It becomes decoded history, against which the
    // references of later frames are checked.
    std::unique_ptr<FrameObject> frame = std::move(entry.frame);
    // The arrival time of a retransmitted frame includes the wait for the resend, which would
    // distort the jitter measurement, so such a frame leaves the estimator and the current delay
    // alone.
    if (!frame->delayed_by_retransmission()) {
      int64_t frame_delay_ms = 0;
      if (frame_delay_calculator_.CalcFrameDelay(frame->Timestamp(), &frame_delay_ms,
                                                 frame->ReceivedTime())) {
        jitter_estimator_->AddFrameDelay(frame_delay_ms, static_cast<uint32_t>(frame->size()), false);
      }
      // With NACK and FEC together the round-trip time adds nothing to the jitter estimate; in the
      // other modes it counts in full. The estimate is read after the new sample has gone in.
      const double rtt_multiplier = protection_mode_ == kProtectionNackFec ? 0.0 : 1.0;
      timing_->SetJitterDelayMs(jitter_estimator_->JitterEstimateMs(rtt_multiplier));
      timing_->AdvanceCurrentDelay(frame->RenderTime(), now_ms);
    }
    // Comes after the delay update because it tests the new target delay, and it may replace the
    // frame's render time.
    CheckRenderDelayBounds(frame.get(), now_ms);
    UpdateJitterDelay();
    PropagateDecodability(entry);

    if (last_decoded_frame_it_ != frames_.end()) {
      const PictureKey& last = last_decoded_frame_it_->first;
      // Spatial layers of one picture share a timestamp, so an equal timestamp is expected here.
      // Other frames that do not advance the timestamp are logged but still handed out.
      const bool higher_layer_of_last = frame->Timestamp() == last_decoded_timestamp_ &&
                                        frame->picture_id == last.picture_id &&
                                        frame->spatial_layer > last.spatial_layer;
      if (!higher_layer_of_last &&
          (last_decoded_timestamp_ == frame->Timestamp() ||
           IsNewerTimestamp(last_decoded_timestamp_, frame->Timestamp()))) {
        RTC_LOG(LS_WARNING) << "Frame with (timestamp:picture_id:spatial_id) ("
                            << frame->Timestamp() << ":" << frame->picture_id << ":"
                            << static_cast<int>(frame->spatial_layer) << ")"
                            << " sent to decoder after frame with"
                            << " (timestamp:picture_id:spatial_id) (" << last_decoded_timestamp_
                            << ":" << last.picture_id << ":" << static_cast<int>(last.spatial_layer)
                            << ").";
      }
    }
    // Must follow the comparison above, which needs the previous cursor and timestamp.
    AdvanceLastDecodedFrame(next_frame_it_);
    last_decoded_timestamp_ = frame->Timestamp();
    RTC_LOG(LS_VERBOSE) << "NextFrame " << " picid " << frame->picture_id << " tid " << frame->tid;
    *frame_out = std::move(frame);
    return kFrameFound;
  }
}

void FrameBuffer::SetProtectionMode(int mode) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::SetProtectionMode");
  rtc::MutexLock lock(&mutex_);
  protection_mode_ = mode;
  RTC_LOG(LS_INFO) << "FrameBuffer::SetProtectionMode mode " << mode;
}

void FrameBuffer::Start() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "FrameBuffer::Start");
  rtc::MutexLock lock(&mutex_);
  stopped_ = false;
}

// The flag is set before the event, so a woken NextFrame finds it on its next pass. Stored frames
// are kept, and Start only clears the flag.
void FrameBuffer::Stop() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "FrameBuffer::Stop");
  rtc::MutexLock lock(&mutex_);
  stopped_ = true;
  new_continuous_frame_event_.Set();
}

int64_t FrameBuffer::StreamJitterDelayMs() {
  rtc::MutexLock lock(&mutex_);
  return stream_jitter_delay_ms_;
}

// References must be distinct and older than the frame in modular order: for picture 5, reference
// 65534 passes and 6 fails. Inter-layer prediction on layer 0 is rejected because the lower layer,
// computed as 0 - 1 in 8 bits, would become 255.
bool FrameBuffer::ValidReferences(const FrameObject& frame) const {
  const size_t count = std::min(frame.num_references, FrameObject::kMaxFrameReferences);
  for (size_t i = 0; i < count; ++i) {
    if (IsNewerOrEqualSequenceNumber(frame.references[i], frame.picture_id)) return false;
    for (size_t j = i + 1; j < count; ++j) {
      if (frame.references[i] == frame.references[j]) return false;
    }
  }
  return !(frame.inter_layer_predicted && frame.spatial_layer == 0);
}

// For breaks after which the old timing no longer applies. A mere jump in picture ids uses
// ClearBuffer alone, which keeps the estimator, the timing and the last decoded timestamp.
void FrameBuffer::ClearAndReset() {
  ClearBuffer();
  jitter_estimator_->Reset();
  timing_->Reset();
  last_decoded_timestamp_ = 0;
}

// Clearing the map invalidates its iterators, so they are reset along with it. A NextFrame that is
// waiting meanwhile then finds end() rather than an erased entry.
void FrameBuffer::ClearBuffer() {
  frames_.clear();
  last_decoded_frame_it_ = frames_.end();
  last_continuous_frame_it_ = frames_.end();
  next_frame_it_ = frames_.end();
  frames_in_history_ = 0;
  frames_buffered_ = 0;
  ResetGapHistogram();
}

// Counts the references still outstanding, separately for reception and for decoding. With 10
// decoded and 11 continuous but not yet decoded, a frame 12 that references both ends with 0
// missing for continuity and 1 for decodability.
bool FrameBuffer::UpdateFrameInfoWithIncomingFrame(const FrameObject& frame,
                                                   FrameMap::iterator info) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::UpdateFrameInfoWithIncomingFrame");
  const PictureKey key = info->first;
  FrameEntry& entry = info->second;
  const int count = std::min(static_cast<int>(frame.num_references), kMaxReferences);
  entry.missing_for_continuity = count;
  entry.missing_for_decodability = count;
  const bool have_decoded = last_decoded_frame_it_ != frames_.end();
  // Checked before anything changes, so that a refused frame leaves no
  // dependents behind.
  for (int i = 0; i < count; ++i) {
    const PictureKey ref_key{frame.references[i], key.spatial_layer};
    // Entries at or before the cursor are decoded ones, since skipped entries are erased when it
    // moves. A reference in that range without an entry was skipped or has left the history, so
    // the frame is refused.
    if (have_decoded && !OlderKeyFirst()(last_decoded_frame_it_->first, ref_key) &&
        frames_.find(ref_key) == frames_.end()) {
      RTC_LOG(LS_WARNING) << "Frame with (picture_id:spatial_id) (" << key.picture_id << ":"
                          << static_cast<int>(key.spatial_layer)
                          << " depends on a non-decoded frame more previous than "
                          << "the last decoded frame, dropping frame.";
      return false;
    }
  }
  for (int i = 0; i < count; ++i) {
    const PictureKey ref_key{frame.references[i], key.spatial_layer};
    if (have_decoded && !OlderKeyFirst()(last_decoded_frame_it_->first, ref_key)) {
      --entry.missing_for_continuity;
      --entry.missing_for_decodability;
      continue;
    }
    // Creates an empty entry if the reference has not arrived. The frame is listed even when the
    // reference is already continuous, because its decoding is still to come; continuity is not
    // counted twice, as an entry propagates it only once.
    FrameEntry& referenced = frames_.emplace(ref_key, FrameEntry()).first->second;
    if (referenced.continuous) --entry.missing_for_continuity;
    referenced.dependents.push_back(key);
  }
  if (frame.inter_layer_predicted) {
    ++entry.missing_for_continuity;
    ++entry.missing_for_decodability;
    const PictureKey lower{key.picture_id, static_cast<uint8_t>(key.spatial_layer - 1)};
    FrameMap::iterator lower_it = frames_.emplace(lower, FrameEntry()).first;
    if (lower_it->second.continuous) --entry.missing_for_continuity;
    // The frame's key is newer than the last decoded key, so the layer just below it is either
    // that very key or not decoded yet. One comparison is therefore enough.
    if (lower_it == last_decoded_frame_it_)
      --entry.missing_for_decodability;
    else
      lower_it->second.dependents.push_back(key);
  }
  return true;
}

// Walks breadth-first through the dependents. If 12 waits for 11 and 11 for 10, inserting 10 makes
// all three continuous and moves the cursor to 12. A frame is queued only when its count reaches
// 0, hence once.
void FrameBuffer::PropagateContinuity(FrameMap::iterator start) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::PropagateContinuity");
  if (last_continuous_frame_it_ == frames_.end()) last_continuous_frame_it_ = start;
  std::queue<FrameMap::iterator> continuous_frames;
  continuous_frames.push(start);
  while (!continuous_frames.empty()) {
    FrameMap::iterator frame = continuous_frames.front();
    continuous_frames.pop();
    if (OlderKeyFirst()(last_continuous_frame_it_->first, frame->first))
      last_continuous_frame_it_ = frame;
    for (const PictureKey& dependent_key : frame->second.dependents) {
      FrameMap::iterator dependent = frames_.find(dependent_key);
      // The dependent may have been erased when the decode cursor passed it.
      if (dependent == frames_.end()) continue;
      if (--dependent->second.missing_for_continuity == 0) {
        dependent->second.continuous = true;
        continuous_frames.push(dependent);
      }
    }
  }
}

// Goes one level deep only: the dependents become candidates, but their own dependents must wait
// until these are handed out too. Frames inserted later settle this reference through the last
// decoded cursor instead.
void FrameBuffer::PropagateDecodability(const FrameEntry& entry) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::PropagateDecodability");
  for (const PictureKey& dependent_key : entry.dependents) {
    FrameMap::iterator dependent = frames_.find(dependent_key);
    if (dependent != frames_.end()) --dependent->second.missing_for_decodability;
  }
}

// Erases what lies between the old cursor and the new one. If the cursor moves from 10 to 13 over
// a stored 11 and an empty entry 12, both entries go and the buffered count falls by 2, for 11 and
// 13.
void FrameBuffer::AdvanceLastDecodedFrame(FrameMap::iterator decoded) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::AdvanceLastDecodedFrame");
  FrameMap::iterator it =
      last_decoded_frame_it_ == frames_.end() ? frames_.begin() : std::next(last_decoded_frame_it_);
  // Counted separately because the frame has already been moved out of its entry, so a test of the
  // entry would not find it.
  --frames_buffered_;
  ++frames_in_history_;
  while (it != decoded) {
    if (it->second.frame) --frames_buffered_;
    it = frames_.erase(it);
  }
  last_decoded_frame_it_ = decoded;
  // Entries before the cursor are decoded ones, so the first entry is the oldest of the history,
  // and with 51 of them it cannot be the cursor itself.
  if (frames_in_history_ > kMaxFramesHistory) {
    frames_.erase(frames_.begin());
    --frames_in_history_;
  }
}

void FrameBuffer::UpdatePlayoutDelays(const FrameObject& frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::UpdatePlayoutDelays");
  // A negative value means the frame carries no limit and leaves the earlier setting in force; 0
  // is a real limit and is passed on.
  if (frame.image.playout_delay_min_ms >= 0)
    timing_->SetMinPlayoutDelay(frame.image.playout_delay_min_ms);
  if (frame.image.playout_delay_max_ms >= 0)
    timing_->SetMaxPlayoutDelay(frame.image.playout_delay_max_ms);
}

void FrameBuffer::ResetGapHistogram() {
  // 0.5 + 2^-14, 0.25, 0.125, ... 2^-14 in buckets 0 to 13: exactly 1 in Q30.
  for (int i = 0; i < kGapBuckets; ++i)
    gap_buckets_[i] = i < 14 ? static_cast<uint32_t>((16386 >> (i + 1)) << 16) : 0;
}

// Turns the step from the previous picture into a delay sample, adds it to a slowly forgetting
// histogram and takes the delay that about 95 % of the samples do not exceed. The first picture
// only sets the starting point.
void FrameBuffer::UpdateStreamJitter(const FrameObject& frame) {
  const uint16_t picture_id = frame.picture_id;
  const uint32_t timestamp = frame.Timestamp();
  if (!gap_started_) {
    gap_last_picture_id_ = picture_id;
    gap_last_timestamp_ = timestamp;
    gap_started_ = true;
    return;
  }
  // Another layer of the same picture, or a repeated id, says nothing about gaps between pictures.
  if (timestamp == gap_last_timestamp_ || picture_id == gap_last_picture_id_) return;

  int64_t sample_ms = 0;
  // A picture arriving behind a newer one: with 20 seen last, 17 is 3 late, and at an interval of
  // 33 ms the sample is (3 - 1) * 33 = 66 ms. One step late, or more than 40, gives 0.
  if (IsNewerSequenceNumber(gap_last_picture_id_, picture_id)) {
    const int late = static_cast<uint16_t>(gap_last_picture_id_ - picture_id);
    if (late >= 2 && late <= 40) sample_ms = (late - 1) * picture_interval_ms_;
  } else {
    const int distance = static_cast<uint16_t>(picture_id - gap_last_picture_id_);
    // The unsigned difference survives a timestamp wrap; 90 ticks make 1 ms. From picture 10 to 15
    // with 15000 ticks, 166 ms elapsed, the interval is 33 ms and the sample 166 - 99 = 67 ms,
    // which falls into bucket 3.
    const int64_t elapsed_ms = static_cast<uint32_t>(timestamp - gap_last_timestamp_) / 90;
    if (elapsed_ms > 0) {
      picture_interval_ms_ = elapsed_ms / distance;
      const int64_t gap_ms = elapsed_ms - 3 * picture_interval_ms_;
      if (distance >= 2 && distance <= 20 && gap_ms > 0) sample_ms = gap_ms;
    }
  }
  gap_last_picture_id_ = picture_id;
  gap_last_timestamp_ = timestamp;

  uint64_t sum = 0;
  for (uint32_t& bucket : gap_buckets_) {
    bucket = static_cast<uint32_t>((static_cast<uint64_t>(bucket) * kGapForgetQ15) >> 15);
    sum += bucket;
  }
  // Samples of 1280 ms and more share the last bucket.
  gap_buckets_[std::min<int64_t>(sample_ms / kGapBucketMs, kGapBuckets - 1)] += kGapAddQ30;
  sum += kGapAddQ30;
  // The rounding of the forgetting leaves the sum a little off 1: spread the
  // error over the buckets from bucket 0 up.
  int64_t error = static_cast<int64_t>(kQ30One) - static_cast<int64_t>(sum);
  for (int i = 0; i < kGapBuckets && error != 0; ++i) {
    // Each bucket changes by at most a sixteenth of itself, so the correction cannot empty one or
    // push it below zero.
    const int64_t step = std::min<int64_t>(llabs(error), gap_buckets_[i] >> 4);
    if (error > 0) {
      gap_buckets_[i] += static_cast<uint32_t>(step);
      error -= step;
    } else {
      gap_buckets_[i] -= static_cast<uint32_t>(step);
      error += step;
    }
  }

  // The loop lowers the probability of lying above the current bucket until it is at most 0.05.
  // Starting from the initial distribution, the rest after buckets 0 to 4 is about 0.5, 0.25,
  // 0.125, 0.062 and 0.031, which gives index 4, or 80 ms.
  int64_t remaining = static_cast<int64_t>(kQ30One) - gap_buckets_[0];
  int index = 0;
  while (remaining > kGapQuantileQ30 && index < kGapBuckets - 1) {
    ++index;
    remaining -= gap_buckets_[index];
  }
  const int64_t candidate_ms = index * kGapBucketMs;
  // Rises at once but falls by about a sixteenth per update. From 80 ms with a candidate of 60 the
  // delay goes 75, 70, 66, 62, 60.
  stream_jitter_delay_ms_ = std::max(candidate_ms, (stream_jitter_delay_ms_ * 30 + 16) >> 5);
}

// Only reports the timing figures and changes no delay. It runs under the lock, so the callback
// must not call back into the buffer's public methods.
void FrameBuffer::UpdateJitterDelay() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "FrameBuffer::UpdateJitterDelay");
  if (!stats_callback_) return;
  TimingFigures figures;
  if (timing_->GetTimingFigures(&figures)) stats_callback_->OnFrameBufferTimings(figures);
}

// Restarts the estimator and the timing if the render time is negative, lies more than 10 seconds
// from now in either direction, or the target delay has passed that limit. The frame is kept and
// gets a new render time from the timing just reset.
void FrameBuffer::CheckRenderDelayBounds(FrameObject* frame, int64_t now_ms) {
  bool out_of_bounds = frame->RenderTime() < 0;
  const int64_t frame_delay_ms = llabs(frame->RenderTime() - now_ms);
  if (!out_of_bounds && frame_delay_ms > kMaxAllowedFrameDelayMs) {
    RTC_LOG(LS_WARNING) << "A frame about to be decoded is out of the configured "
                        << "delay bounds (" << frame_delay_ms << " > " << kMaxAllowedFrameDelayMs
                        << "). Resetting the video jitter buffer.";
    out_of_bounds = true;
  } else if (!out_of_bounds && timing_->TargetDelay() > kMaxAllowedFrameDelayMs) {
    RTC_LOG(LS_WARNING) << "The video target delay has grown larger than "
                        << kMaxAllowedFrameDelayMs << " ms.";
    out_of_bounds = true;
  }
  if (!out_of_bounds) return;
  jitter_estimator_->Reset();
  timing_->Reset();
  frame->render_time_ms = timing_->EstimateRenderTime(frame->Timestamp(), now_ms);
}

// Returns int rather than the 16-bit id type so that -1 cannot be confused with a real picture id.
int FrameBuffer::LastContinuousPictureId() const {
  return last_continuous_frame_it_ == frames_.end() ? -1
                                                    : last_continuous_frame_it_->first.picture_id;
}

}  // namespace webrtc
