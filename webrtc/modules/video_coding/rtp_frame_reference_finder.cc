/*
 * Decides which earlier frame an incoming frame needs, then hands it to the callback, stashes it
 * until more has arrived, or drops it. Frames with a picture id and a reference delta are resolved
 * in 15-bit id space; the others go by consecutive ids or, without an id, by packet sequence
 * numbers within a key frame's group. A hand-off or a padding packet can complete what a stashed
 * frame waits for, so both lead to a retry of the stash. ManageFrame, PaddingReceived and ClearTo
 * take mutex_, and the private steps run under it.
 */
#include "webrtc/modules/video_coding/rtp_frame_reference_finder.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr uint16_t kPictureIdModulus = 1 << 15;

// The cast wraps negative differences before the mask, so callers can subtract freely: Mod15(-1)
// is 32767.
uint16_t Mod15(int value) { return static_cast<uint16_t>(value) & (kPictureIdModulus - 1); }
uint16_t Next15(uint16_t picture_id) { return Mod15(picture_id + 1); }

}  // namespace

// True when the forward way from a to b is the shorter one: for b = 5 and a = 32760 the distance
// is 13, so 5 is ahead across the wrap. At exactly half the range, 16384, both ways are equally
// long, and the larger number counts as ahead so that the two directions never both hold.
bool AheadOrAt15(uint16_t b, uint16_t a) {
  const uint16_t distance = Mod15(b - a);
  if (distance == kPictureIdModulus / 2) return b > a;
  return distance < kPictureIdModulus / 2;
}

bool AheadOf15(uint16_t b, uint16_t a) { return b != a && AheadOrAt15(b, a); }

RtpFrameReferenceFinder::RtpFrameReferenceFinder(ResolvedFrameCallback* frame_callback,
                                                 Clock* clock)
    : clock_(clock), frame_callback_(frame_callback) {}

void RtpFrameReferenceFinder::ManageFrame(std::unique_ptr<FrameObject> frame) {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // After a long silence the old ids say nothing about the new frames, so the state restarts and
  // the ClearTo limit is lifted; otherwise the limit could reject the resumed stream.
  if (last_manage_frame_ms_ != -1 && now_ms - last_manage_frame_ms_ > kFlushAfterMs) {
    cleared_to_seq_num_ = -1;
    RestartPictureIds();
    RTC_LOG(LS_WARNING) << "ManageFrame havenot any packet too long ,flush all buffer ";
  }
  // Set before the check below, so a frame rejected as too old still counts as activity.
  last_manage_frame_ms_ = now_ms;

  // Only frames strictly older than the limit are dropped; one starting exactly at it goes on.
  if (cleared_to_seq_num_ != -1 &&
      IsNewerSequenceNumber(static_cast<uint16_t>(cleared_to_seq_num_), frame->first_seq_num()))
    return;

  const ReferenceDecision decision = ManageFrameInternal(frame.get());
  LogFrameDecision(*frame, decision, "ManageFrame");
  if (std::optional<RTPVideoHeaderH264> header = frame->GetCodecHeader()) {
    frame->tid = header->temporal_id;
    // The range check keeps the index inside the four counters. A frame is counted once on arrival
    // whatever the decision, and retries from the stash do not count it again.
    if (header->temporal_id >= 0 && header->temporal_id <= 3) ++managed_frames_[header->temporal_id];
  }
  RTC_LOG(LS_VERBOSE) << "ManageFrame mgt_frames_n " << managed_frames_[0] << " "
                      << managed_frames_[1] << " " << managed_frames_[2] << " "
                      << managed_frames_[3];
  switch (decision) {
    case kHandOff:
      // The callback runs with mutex_ held, here and in RetryStashedFrames, so it must not call
      // back into a method that takes the lock.
      frame_callback_->OnResolvedFrame(std::move(frame));
      RetryStashedFrames();
      break;
    case kStash:
      // New frames enter at the front and retries keep their position, so the one pushed out at
      // the back is the longest stashed.
      if (stashed_frames_.size() > kMaxStashedFrames) stashed_frames_.pop_back();
      stashed_frames_.push_front(std::move(frame));
      break;
    case kDrop:
      break;
  }
}

void RtpFrameReferenceFinder::PaddingReceived(uint16_t seq_num) {
  rtc::MutexLock lock(&mutex_);
  // Forgets the entries that sort before the age limit, so that the set does not grow with the
  // stream.
  stashed_padding_.erase(stashed_padding_.begin(),
                         stashed_padding_.lower_bound(seq_num - kMaxPaddingAge));
  stashed_padding_.insert(seq_num);
  // Padding carries no frame, but it fills sequence numbers between two frames. Once the group's
  // end has moved over it, a stashed frame that starts right behind can pass the continuity check.
  UpdateLastPictureIdWithPadding(seq_num);
  RetryStashedFrames();
}

void RtpFrameReferenceFinder::ClearTo(uint16_t seq_num) {
  rtc::MutexLock lock(&mutex_);
  // Remembered for frames that arrive later; the erase below handles those already stashed.
  cleared_to_seq_num_ = seq_num;
  stashed_frames_.erase(
      std::remove_if(stashed_frames_.begin(), stashed_frames_.end(),
                     [seq_num](const std::unique_ptr<FrameObject>& frame) {
                       return IsNewerSequenceNumber(seq_num, frame->first_seq_num());
                     }),
      stashed_frames_.end());
}

RtpFrameReferenceFinder::ReferenceDecision RtpFrameReferenceFinder::ManageFrameInternal(
    FrameObject* frame) {
  switch (frame->codec_type) {
    case kVideoCodecH264:
    case kVideoCodecI420:
    case kVideoCodecGeneric:
    case kVideoCodecUnknown:
      return ManageFrameH264(frame);
    default:
      // Only H.264 is negotiated: VP8 and VP9 frames have no reference logic here.
      return kDrop;
  }
}

RtpFrameReferenceFinder::ReferenceDecision RtpFrameReferenceFinder::ManageFrameH264(
    FrameObject* frame) {
  const std::optional<RTPVideoHeaderH264> header = frame->GetCodecHeader();
  if (!header) return kDrop;
  if (header->picture_id == -1 || header->ref_picture_delta == -1)
    return ManageFrameGeneric(frame, header->picture_id);

  // Integer division puts temporal ids 0 to 2 in group 0 and 3 to 5 in group 1. Without a
  // simulcast stream in the header, a change of group is what signals a switch.
  const int stream_group = header->temporal_id / 3;
  // A previous value of 0 for the stream, or -1 for the group, means nothing to compare with, so
  // the first frame is not taken for a switch.
  const bool stream_switch =
      header->has_simulcast_stream
          ? last_simulcast_stream_ != 0 && last_simulcast_stream_ != header->simulcast_stream
          : last_stream_group_ != -1 && last_stream_group_ != stream_group;
  if (stream_switch) {
    // A delta frame no newer than the last one is a straggler of the stream just left. Restarting
    // for it would throw away the new stream's state. Key frames pass whatever their sequence
    // number.
    if (frame->frame_type() != VideoFrameType::kKey &&
        !IsNewerSequenceNumber(frame->first_seq_num(), last_seq_num_)) {
      RTC_LOG(LS_WARNING) << " Current frame's seqnum is older than last,it is reorder frame,drop it"
                          << "  current_sn " << frame->first_seq_num() << "  last_seq_num_ "
                          << last_seq_num_;
      return kDrop;
    }
    RestartPictureIds();
    RTC_LOG(LS_INFO) << " Simulcast camera stream, big&small switch happend";
  }

  last_stream_group_ = stream_group;
  last_simulcast_stream_ = header->simulcast_stream;
  frame->spatial_layer = header->has_simulcast_stream ? header->simulcast_stream : 0;
  const uint16_t picture_id = Mod15(header->picture_id);
  frame->picture_id = picture_id;

  if (last_unwrap_ == -1) last_unwrap_ = header->picture_id;
  // The first frame after a restart becomes its own predecessor, so no gap is recorded before it.
  if (last_picture_id_ == -1) last_picture_id_ = picture_id;
  if (last_picture_id_ >= kPictureIdModulus) {
    // The generic path keeps sequence numbers here.
    RTC_LOG(LS_ERROR) << " last_picture_id should not be lagger than 1 << 15";
    last_picture_id_ = Mod15(last_picture_id_);
  }

  const uint16_t last_picture_id = static_cast<uint16_t>(last_picture_id_);
  if (AheadOf15(picture_id, last_picture_id)) {
    // Only ids at or after picture_id - 100 would be kept below, so a
    // hostile jump costs no more than 100 insertions.
    uint16_t missing = Next15(last_picture_id);
    if (Mod15(picture_id - missing) > kMaxNotYetReceivedAge)
      missing = Mod15(picture_id - kMaxNotYetReceivedAge);
    // Records the skipped ids: after 10, picture 13 inserts 11 and 12; after 32766, picture 1
    // inserts 32767 and 0.
    for (; missing != picture_id; missing = Next15(missing)) not_yet_received_frames_.insert(missing);
    last_picture_id_ = picture_id;
  }
  // The set tracks arrival, not hand-off: the id is removed even if this frame is stashed below.
  not_yet_received_frames_.erase(picture_id);
  // An id that has aged out no longer counts as missing, so a frame that refers to it is handed
  // off instead of waiting for good.
  not_yet_received_frames_.erase(
      not_yet_received_frames_.begin(),
      not_yet_received_frames_.lower_bound(Mod15(picture_id - kMaxNotYetReceivedAge)));

  last_seq_num_ = frame->first_seq_num();

  const int delta = header->ref_picture_delta;
  if (frame->frame_type() == VideoFrameType::kKey) {
    frame->num_references = 0;
    RTC_LOG(LS_INFO) << "ManageFrameH264 handoff a KeyFrame ,picid " << picture_id << " refno "
                     << 0 << " refto " << frame->references[0] << " tid " << header->temporal_id
                     << " ref_id " << delta;
  } else {
    // The subtraction wraps: picture 2 with delta 3 refers to 32767. With delta 0 the reference is
    // the frame's own id, which was erased above, so the frame is not stashed.
    const uint16_t reference = Mod15(picture_id - delta);
    if (not_yet_received_frames_.count(reference)) return kStash;
    frame->references[0] = reference;
    frame->num_references = 1;
    if (delta == 0) {
      // A P frame on a long-term reference.
      frame->num_references = 0;
      RTC_LOG(LS_VERBOSE) << "ManageFrameH264(), LTR-P, num_ref set to 0";
    }
  }
  // Runs only for frames about to be handed off. A stashed frame keeps its 15-bit id and does not
  // move last_unwrap_; its retry starts again from the header.
  UnwrapPictureIds(frame);
  RTC_LOG(LS_VERBOSE) << "ManageFrameH264 handoff picid " << frame->picture_id << " refno "
                      << frame->num_references << " refto " << frame->references[0] << " tid "
                      << header->temporal_id << " ref_id " << delta;
  return kHandOff;
}

// With a picture id, a delta frame simply refers to the id before it and is handed off without
// checking that this one arrived. Without an id, the last sequence number serves as picture id,
// and a frame must follow its group without a gap.
RtpFrameReferenceFinder::ReferenceDecision RtpFrameReferenceFinder::ManageFrameGeneric(
    FrameObject* frame, int picture_id) {
  const bool key_frame = frame->frame_type() == VideoFrameType::kKey;
  if (picture_id != -1) {
    if (last_unwrap_ == -1) last_unwrap_ = picture_id;
    frame->picture_id = UnwrapPictureId(Mod15(picture_id));
    frame->num_references = key_frame ? 0 : 1;
    frame->references[0] = frame->picture_id - 1;
    return kHandOff;
  }

  const uint16_t last_seq_num = frame->last_seq_num();
  // A key frame opens a group. The pair holds the last sequence number of the newest frame in it
  // and the same position extended over padding; the first serves as reference, the second tests
  // continuity.
  if (key_frame) last_seq_num_gop_.insert({last_seq_num, GopInfo(last_seq_num, last_seq_num)});
  // No key frame has come yet, so the frame waits for one.
  if (last_seq_num_gop_.empty()) return kStash;

  const uint16_t oldest_kept = last_seq_num - kMaxGroupAge;
  // The last remaining group is kept however old it is, because a long stretch without key frames
  // still needs it.
  while (last_seq_num_gop_.size() > 1 &&
         IsNewerSequenceNumber(oldest_kept, last_seq_num_gop_.begin()->first)) {
    last_seq_num_gop_.erase(last_seq_num_gop_.begin());
  }

  // Finds the closest group at or before the frame. If there is none, the frame precedes the known
  // groups and its key frame cannot be found.
  auto group = last_seq_num_gop_.upper_bound(last_seq_num);
  if (group == last_seq_num_gop_.begin()) {
    RTC_LOG(LS_WARNING) << "Generic frame with packet range [" << frame->first_seq_num() << ", "
                        << last_seq_num << "] has no GoP, dropping frame.";
    return kDrop;
  }
  --group;
  // With the group's end at 120, a frame starting at 121 continues it, while one starting at 123
  // waits for 121 and 122.
  if (!key_frame && static_cast<uint16_t>(frame->first_seq_num() - 1) != group->second.second)
    return kStash;

  frame->picture_id = last_seq_num;
  frame->num_references = key_frame ? 0 : 1;
  frame->references[0] = group->second.first;
  // For a key frame that has just opened its group the numbers are equal, and nothing changes.
  if (IsNewerSequenceNumber(frame->picture_id, group->second.first)) {
    group->second.first = frame->picture_id;
    group->second.second = frame->picture_id;
  }
  last_picture_id_ = frame->picture_id;
  UpdateLastPictureIdWithPadding(frame->picture_id);
  return kHandOff;
}

void RtpFrameReferenceFinder::RetryStashedFrames() {
  bool handed_off;
  // Repeats until a pass hands nothing off, since a frame handed off late in a pass may release
  // one that was tried earlier in it.
  do {
    handed_off = false;
    for (size_t i = 0; i < stashed_frames_.size();) {
      // Out of the stash while it is decided: a stream switch empties the
      // stash, and must not destroy the frame it is deciding.
      std::unique_ptr<FrameObject> frame = std::move(stashed_frames_[i]);
      stashed_frames_.erase(stashed_frames_.begin() + i);
      const ReferenceDecision decision = ManageFrameInternal(frame.get());
      LogFrameDecision(*frame, decision, "RetryStashedFrames ");
      if (decision == kStash) {
        // Deciding the frame may have emptied the stash, so the old index could lie beyond its
        // end.
        i = std::min(i, stashed_frames_.size());
        stashed_frames_.insert(stashed_frames_.begin() + i, std::move(frame));
        ++i;
      } else if (decision == kHandOff) {
        handed_off = true;
        frame_callback_->OnResolvedFrame(std::move(frame));
      }
    }
  } while (handed_off);
}

// Moves the group's end over padding that follows it directly. With the end at 10 and padding 11,
// 12 and 14, the end becomes 12 and 14 stays for later. The group may be re-inserted under a new
// key, so callers must not use an iterator to it afterwards.
void RtpFrameReferenceFinder::UpdateLastPictureIdWithPadding(uint16_t seq_num) {
  auto group = last_seq_num_gop_.upper_bound(seq_num);
  if (group == last_seq_num_gop_.begin()) return;
  --group;
  uint16_t next = group->second.second + 1;
  for (auto padding = stashed_padding_.find(next); padding != stashed_padding_.end();
       padding = stashed_padding_.find(next)) {
    group->second.second = next;
    stashed_padding_.erase(padding);
    ++next;
  }
  // Keeps the group's key near the numbers that look it up.
  if (static_cast<uint16_t>(seq_num - group->first) > kMaxGroupDistance) {
    // Copied first, because erasing the entry invalidates the iterator.
    const GopInfo info = group->second;
    last_seq_num_gop_.erase(group);
    last_seq_num_gop_[seq_num] = info;
  }
}

// Extends a 15-bit id to 16 bits by taking the shorter way from the last result: after 32767, id 2
// is 3 ahead and gives 32770; id 32766 then lies 4 behind and gives 32766 again. last_unwrap_ must
// have been seeded, which both callers' paths do beforehand.
uint16_t RtpFrameReferenceFinder::UnwrapPictureId(uint16_t picture_id) {
  const uint16_t last = Mod15(last_unwrap_);
  const uint16_t distance = std::min(Mod15(picture_id - last), Mod15(last - picture_id));
  if (AheadOf15(picture_id, last))
    last_unwrap_ = static_cast<uint16_t>(last_unwrap_ + distance);
  else
    last_unwrap_ = static_cast<uint16_t>(last_unwrap_ - distance);
  return static_cast<uint16_t>(last_unwrap_);
}

// References go first and the frame's own id last, so that last_unwrap_ ends on the frame and not
// on an older reference.
void RtpFrameReferenceFinder::UnwrapPictureIds(FrameObject* frame) {
  for (size_t i = 0; i < frame->num_references; ++i)
    frame->references[i] = UnwrapPictureId(frame->references[i]);
  frame->picture_id = UnwrapPictureId(frame->picture_id);
}

// Destroys the stashed frames and returns the id state to unset, so the next picture id seeds it.
// Key-frame groups, stashed padding and last_seq_num_ stay; the reorder check at a stream switch
// needs the latter.
void RtpFrameReferenceFinder::RestartPictureIds() {
  stashed_frames_.clear();
  not_yet_received_frames_.clear();
  last_unwrap_ = -1;
  last_picture_id_ = -1;
}

void RtpFrameReferenceFinder::LogFrameDecision(const FrameObject& frame,
                                               ReferenceDecision decision,
                                               const char* prefix) const {
  // Leaves before the header is fetched when verbose logging is off, as this runs for each
  // decision.
  if (!rtc::LogMessage::Loggable(rtc::LS_VERBOSE)) return;
  const std::optional<RTPVideoHeaderH264> header = frame.GetCodecHeader();
  RTC_LOG(LS_VERBOSE) << prefix << " frame[" << frame.first_seq_num() << ", "
                      << frame.last_seq_num() << "]" << " size " << frame.size() << " length "
                      << frame.size() << " times_nacked " << frame.times_nacked()
                      << " frame_type " << static_cast<int>(frame.frame_type()) << " codec_type "
                      << frame.codec_type << " timestamp " << frame.Timestamp()
                      << " received_time " << frame.ReceivedTime() << " render_time "
                      << frame.RenderTime() << " delayed_by_rtx "
                      << frame.delayed_by_retransmission() << " picture_id "
                      << (header ? Mod15(header->picture_id) : -1) << " tid "
                      << (header ? header->temporal_id : -1) << " rpicdelta "
                      << (header ? header->ref_picture_delta : -1) << " decision " << decision;
}

}  // namespace webrtc
