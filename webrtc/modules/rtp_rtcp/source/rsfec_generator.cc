/*
 * Gathers outgoing media packets into blocks per temporal layer, has the coder build Reed-Solomon
 * packets for H.264 blocks, and returns those wrapped as RED. Each packet is copied into a task
 * that runs either inline or on the generator's own thread. Finished FEC packets collect in
 * pending_, which belongs to the side building blocks, and move under lock_ to ready_, from which
 * the sending side takes them when a packet carries the marker bit. In threaded mode the taking
 * comes before the posting, so a frame's last packet never brings back the FEC it completes
 * itself.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_generator.h"

#include <math.h>

#include <algorithm>
#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {

// An H.264 frame of 24 packets or more is cut into blocks of this size.
constexpr uint64_t kMaxBlockPerFrame = 24;
constexpr size_t kMaxLayerPackets = 48;
constexpr size_t kLowBitrateMedianBuckets = 3;  // median below 3 x 102400 bps
// The most by which the NACK-based ratio may fall below the ratio from BaseRatio.
constexpr float kNackRsfecMaxRatioDrop = 0.2f;
constexpr size_t kRtpHeaderSize = 12;
constexpr size_t kRtpHeaderWithPictureIdSize = 24;

// The message that carries a task to the generator's thread.
class TaskData : public rtc::MessageData {
 public:
  // Owns the task, so deleting the message data also drops the task's reference to its packet.
  explicit TaskData(RsfecGenerateTask* task) : task(task) {}
  std::unique_ptr<RsfecGenerateTask> task;
};

// Set when the generator's thread reaches it.
class BarrierData : public rtc::MessageData {
 public:
  explicit BarrierData(rtc::Event* reached) : reached(reached) {}
  rtc::Event* const reached;
};

// FEC packets per media packet for a loss fraction. The bounds are exclusive: 0.1 already gives
// 0.5, and 0.2 gives 1.0, which is 8 FEC packets for a block of 8.
float BaseRatio(float rr) {
  if (rr < 0.1f)
    return 0.2f;
  if (rr < 0.15f)
    return 0.5f;
  if (rr < 0.4f)
    return 1.0f;
  if (rr < 0.5f)
    return 1.2f;
  return 1.3f;
}

}  // namespace

// Without a thread, GenerateFecAsyncMaybeWithEncoded returns nothing, and changes to the coder run
// directly on the caller.
RsfecGenerator::RsfecGenerator(bool with_thread, ProcessFlags flags) : flags_(std::move(flags)) {
  if (with_thread) {
    thread_ = rtc::Thread::Create();
    thread_->Start();
  }
}

RsfecGenerator::~RsfecGenerator() {
  // The thread must stop first: a task still running would use the lists released below.
  if (thread_)
    thread_->Stop();
  thread_.reset();
  DeletePackets();
  for (RsfecPacket* p : pending_)
    p->Release();
  rtc::CritScope scope(&lock_);
  for (RsfecPacket* p : ready_)
    p->Release();
}

// Invoke blocks until the change has run, which is why the callers' lambdas may capture by
// reference. Do not call this with lock_ held: the generator's thread takes that lock in its
// tasks, and both sides would wait for each other.
void RsfecGenerator::OnGeneratorThread(const std::function<void()>& change) {
  // The coder is the generator thread's while it builds blocks: a change
  // made beside it raced with the block in progress.
  if (thread_ && !thread_->IsCurrent()) {
    thread_->Invoke<void>(RTC_FROM_HERE, change);
  } else {
    change();
  }
}

void RsfecGenerator::SetPayloadTypes(int red_payload_type, int fec_payload_type) {
  OnGeneratorThread([&] {
    {
      // TakeRsfecPacketsAsRed reads these two on the sending side, so they need the lock; the
      // coder's own setting is covered by running on its thread.
      rtc::CritScope scope(&lock_);
      red_payload_type_ = red_payload_type;
      fec_payload_type_ = fec_payload_type;
    }
    coder_.SetPayloadTypes(red_payload_type, fec_payload_type);
  });
}

int RsfecGenerator::RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id) {
  OnGeneratorThread([&] { coder_.RegisterRtpHeaderExtension(type, id); });
  return 0;
}

int RsfecGenerator::DeregisterRtpHeaderExtension(RTPExtensionType type) {
  OnGeneratorThread([&] { coder_.DeregisterRtpHeaderExtension(type); });
  return 0;
}

void RsfecGenerator::SetFecParamters(int fec_rate, int max_fec_frames, int fec_mask_type) {
  RTC_LOG(LS_VERBOSE) << "SetFecParamters " << " fec_rate " << fec_rate << " max_fec_frames "
                      << max_fec_frames << " fec_mask_type " << fec_mask_type;
  rtc::CritScope scope(&lock_);
  // Only stored here; the next AddRtpPacketAndGenerateFec copies it to current_. The number of FEC
  // packets in ProtectBlock follows from loss, not from these values.
  pending_parameters_ = {fec_rate, max_fec_frames, fec_mask_type};
}

std::vector<std::unique_ptr<FecRedPacket>> RsfecGenerator::GenerateFecAsyncMaybeWithEncoded(
    const uint8_t* packet, size_t payload_length, size_t header_length,
    const RsfecVideoHeader* video_header, float fraction, uint64_t packets_of_frame,
    const NetworkParameters& network, int frame_type) {
  std::vector<std::unique_ptr<FecRedPacket>> result;
  if (payload_length == 0 || !packet || !thread_ || header_length + payload_length == 0 ||
      !video_header)
    return result;
  RsfecPacket* copy = new RsfecPacket();
  if (!copy->Assign(packet, header_length + payload_length)) {
    delete copy;
    return result;
  }
  std::unique_ptr<RsfecGenerateTask> task(
      new RsfecGenerateTask(copy, *video_header, packets_of_frame, network, frame_type));
  const int64_t t0 = rtc::TimeMillis();
  // Read once, so that a change of the setting during the call cannot make the same packet be
  // processed twice or not at all.
  const bool inline_generation = AdaptNackRs();
  if (inline_generation) {
    AddRtpPacketAndGenerateFec(*task);
  }
  if (task->marker())
    result = TakeRsfecPacketsAsRed(video_header, fraction);
  if (inline_generation)
    return result;
  const int64_t t1 = rtc::TimeMillis();
  // The task belongs to the message from here on and may already be gone when Post returns, so the
  // marker is read before this.
  thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("GenerateFecAsyncMaybeWithEncoded"), this,
                kGenerateMessage, new TaskData(task.release()));
  const int64_t t2 = rtc::TimeMillis();
  RTC_LOG(LS_VERBOSE) << "GenerateFecAsyncMaybeWithEncoded " << " get " << t1 - t0 << " post "
                      << t2 - t1;
  return result;
}

void RsfecGenerator::OnMessage(rtc::Message* msg) {
  if (msg->message_id == kBarrierMessage) {
    // Taking the data over and clearing the pointer leaves a single owner.
    std::unique_ptr<BarrierData> data(static_cast<BarrierData*>(msg->data));
    msg->data = nullptr;
    data->reached->Set();
    return;
  }
  if (msg->message_id != kGenerateMessage)
    return;
  std::unique_ptr<TaskData> data(static_cast<TaskData*>(msg->data));
  msg->data = nullptr;
  AddRtpPacketAndGenerateFec(*data->task);
}

// Messages are handled in posting order, so the barrier is reached after all tasks posted before
// it. Calling this on the generator's thread would wait forever.
void RsfecGenerator::WaitForPostedTasksForTesting() {
  if (!thread_)
    return;
  rtc::Event reached(false, false);
  thread_->Post(RTC_FROM_HERE, this, kBarrierMessage, new BarrierData(&reached));
  reached.Wait(rtc::Event::kForever);
}

// Estimates the FEC ratio still needed once retransmission has done its part. One NACK round is
// taken as rtt + 60 ms, and the rounds that fit in 200 ms are counted. An rtt of 40 gives 2
// rounds; a loss of 0.3 then leaves 0.3 cubed, or 0.027, and the ratio is 0.3.
float RsfecGenerator::GetNackRsfecRedRate(int64_t rtt_ms, float loss) {
  const uint64_t window = static_cast<uint64_t>(std::max<int64_t>(rtt_ms, 0)) + 60;
  const uint64_t count = 200 / window;
  const uint64_t nack_count = std::min<uint64_t>(std::max<uint64_t>(count, 1), 5);
  RTC_LOG(LS_VERBOSE) << "adaptnack prediction NackCount " << count << " rtt " << rtt_ms;
  // Above an rtt of 140 ms not even one round fits. The 0 leaves the choice to the floor and the
  // cap in ProtectBlock.
  if (window > 200) {
    RTC_LOG(LS_VERBOSE) << "BDA GetNackRsfecRedRate " << " loss_rate " << loss << " rtt "
                        << rtt_ms << " uiNackCount " << nack_count << " fec_pkt_ratio "
                        << (loss < 0.4f ? 1.0f : loss < 0.5f ? 1.2f : 1.3f);
    return 0.0f;
  }
  const float residual = powf(loss, static_cast<float>(nack_count + 1));
  float ratio = 1.0f;
  if (residual <= 0.005f)
    ratio = 0.0f;
  else if (residual <= 0.02f)
    ratio = 0.2f;
  else if (residual <= 0.05f)
    ratio = 0.3f;
  else if (residual <= 0.1f)
    ratio = 0.35f;
  else if (residual <= 0.15f)
    ratio = 0.4f;
  else if (residual <= 0.2f)
    ratio = 0.6f;
  else if (residual <= 0.25f)
    ratio = 0.8f;
  RTC_LOG(LS_VERBOSE) << "adaptnack BDA GetNackRsfecRedRate " << " loss_rate " << loss << " rtt "
                      << rtt_ms << " uiNackCount " << nack_count << " fLostRateAfterNack "
                      << residual << " fec_pkt_ratio " << ratio;
  return ratio;
}

// Returns 1 when the packet was handled, 0 when its kind gets no protection, and -1 when its layer
// was full and all layers were purged.
int RsfecGenerator::AddRtpPacketAndGenerateFec(const RsfecGenerateTask& task) {
  {
    rtc::CritScope scope(&lock_);
    current_ = pending_parameters_;
  }
  const RsfecVideoHeader& header = task.video_header;
  if (header.codec < RsfecVideoHeader::kVp8)
    return 0;
  bitrate_histogram_.Add(task.network.bitrate_bps / kBitrateStepBps);

  // Losses are in 1/256 units: a sum of 51 is about 0.2. The worse direction decides.
  const float uplink = (task.network.congestion_loss + task.network.background_loss) / 256.0f;
  const float downlink = task.network.downlink_loss / 256.0f;
  const float rr = std::max(uplink, downlink);
  RTC_LOG(LS_VERBOSE) << "uplink_fraction_loss" << uplink << " downlnk_fraction_loss "
                      << downlink << " rr_fraction_loss  " << rr;
  RTC_LOG(LS_VERBOSE) << "AddRtpPacketAndGenerateFec " << " rr_fraction_loss " << rr
                      << " bitrate_bps " << task.network.bitrate_bps;

  uint64_t block_size = task.packets_of_frame - protected_in_frame_;
  int tid = 0;
  if (header.codec == RsfecVideoHeader::kVp8 || header.codec == RsfecVideoHeader::kVp9) {
    tid = header.temporal_idx == RsfecVideoHeader::kNoTemporalIndex ? 0 : header.temporal_idx % 4;
  } else if (header.codec == RsfecVideoHeader::kH264) {
    tid = header.tid;
    if (tid < 0 || tid > 2 || header.w_value == 1)
      return 0;
    // At a low median bitrate the top layer goes unprotected.
    if (tid == 2 && bitrate_histogram_.InverseCdf(0.5f) <= kLowBitrateMedianBuckets) {
      std::ostringstream buckets;
      bitrate_histogram_.PrintBuckets(buckets);
      RTC_LOG(LS_VERBOSE) << "BWE histogram buckets " << buckets.str();
      return 0;
    }
    // A frame of 30 gives a block of 24, and the marker closes a second one with the remaining 6.
    if (task.packets_of_frame > kMaxBlockPerFrame - 1)
      block_size = kMaxBlockPerFrame;
  } else {
    return 0;  // no temporal layer to gather it in
  }
  std::list<RsfecPacket*>& layer = media_[tid];
  if (layer.size() > kMaxLayerPackets - 1) {
    RTC_LOG(LS_VERBOSE) << "AddRtpPacketAndGenerateFec " << layer.size() << " >= "
                        << kMaxLayerPackets;
    DeletePackets();
    return -1;
  }
  const bool uplink_low = flags_.uplink_low_bandwidth && flags_.uplink_low_bandwidth();
  // Without loss nothing is gathered, so no FEC is made. The extra reference keeps the packet
  // alive after its task is deleted.
  if (rr > 0 && !uplink_low) {
    task.packet->AddRef();
    layer.push_back(task.packet);
  }
  const uint64_t n = layer.size();
  // The marker closes whatever was gathered, which can be less than the frame: if loss was first
  // reported midway, a frame of 8 may have only 3 packets here.
  if (task.marker() && n > 0)
    block_size = n;
  if (n >= block_size && block_size != 0)
    ProtectBlock(task, &layer, tid, rr);
  if (!pending_.empty()) {
    // The lock is held just for the splice, so the sending side does not wait while the coder
    // works.
    rtc::CritScope scope(&lock_);
    ready_.splice(ready_.end(), pending_);
  }
  return 1;
}

void RsfecGenerator::ProtectBlock(const RsfecGenerateTask& task, std::list<RsfecPacket*>* layer,
                                  int tid, float rr) {
  const int n = static_cast<int>(layer->size());
  // Copies pointers without taking references; the layer's own references must last until the
  // coder is done.
  std::list<RsfecPacket*> block(*layer);
  protected_in_frame_ = task.marker() ? 0 : protected_in_frame_ + n;
  int sent = 0;
  // Blocks of other codecs skip the coder and are only released below.
  if (task.video_header.codec == RsfecVideoHeader::kH264) {
    const float base = BaseRatio(rr);
    RTC_LOG(LS_VERBOSE) << "adaptnack rr_fraction_loss " << rr << " old fec_pkt_ratio " << base;
    float ratio = base;
    if (AdaptNackRs()) {
      // With rr 0.2 and an rtt of 40 ms the floor of 0.4 beats the estimate of 0.2, but the base
      // is 1.0, so the cap lifts the ratio to 0.8. A block of 8 then sends 6, as 6.4 is truncated.
      ratio = std::max(2 * rr, GetNackRsfecRedRate(task.network.rtt_ms, rr));
      if (base - ratio > kNackRsfecMaxRatioDrop)
        ratio = base - kNackRsfecMaxRatioDrop;
    }
    RTC_LOG(LS_VERBOSE) << "adaptnack new fec_pkt_ratio " << ratio;
    if (task.frame_type == RsfecGenerateTask::kKeyFrame)
      ratio = std::max(ratio, 1.0f);
    sent = std::max(1, static_cast<int>(ratio * n));
    // The coder is asked for 1.5 packets per media packet whatever the ratio, 12 for a block of 8;
    // only the first `sent` of them are queued.
    const int m = static_cast<int>(1.5 * n);
    if (coder_.ProtectPackets(block, m, &protect_output_, sent) == 0) {
      int copied = 0;
      for (RsfecPacket* fec : protect_output_) {
        if (copied++ == sent)
          break;
        RsfecPacket* copy = new RsfecPacket(*fec);
        // This reference travels with the copy through pending_ and ready_ and is dropped when the
        // packet is taken or the generator destroyed.
        copy->AddRef();
        pending_.push_back(copy);
      }
    } else {
      sent = 0;
    }
  }
  RTC_LOG(LS_VERBOSE) << "AddRtpPacketAndGenerateFec row_process" << " tid = " << tid
                      << " pkts_n_this_f = " << task.packets_of_frame << " media_pkts_n = " << n
                      << " fec_packets_n = " << sent << " fec_rate = " << current_.fec_rate;
  protect_output_.clear();
  for (RsfecPacket* p : *layer)
    p->Release();
  layer->clear();
}

std::vector<std::unique_ptr<FecRedPacket>> RsfecGenerator::TakeRsfecPacketsAsRed(
    const RsfecVideoHeader* /*video_header*/, float fraction) {
  std::vector<std::unique_ptr<FecRedPacket>> result;
  rtc::CritScope scope(&lock_);
  size_t count = ready_.size();
  if (!AdaptNackRs())
    count = std::min(count, static_cast<size_t>(count * fraction + 0.5f));
  for (size_t i = 0; i < count; ++i) {
    RsfecPacket* p = ready_.front();
    ready_.pop_front();
    // The FEC packet's own header length: 24 with the picture id block the
    // coder writes for H.264, else 12. Taking it from the codec would cut a
    // 12-byte header of an H.264 block without picture information wrongly.
    const size_t h = (p->data[0] & 0x10) ? kRtpHeaderWithPictureIdSize : kRtpHeaderSize;
    if (p->length > h) {
      // The extra byte is the RED block header between the RTP header and the payload: 24 + 100
      // bytes become 125.
      std::unique_ptr<FecRedPacket> red(new FecRedPacket(p->length + 1));
      red->CreateHeader(p->data, h, red_payload_type_, fec_payload_type_);
      red->ClearMarkerBit();
      red->AssignPayload(p->data + h, p->length - h);
      result.push_back(std::move(red));
    }
    p->Release();
  }
  return result;
}

// Purges every layer but leaves pending_ and ready_ alone, so FEC already built can still be sent.
void RsfecGenerator::DeletePackets() {
  for (int layer = 0; layer < kLayers; ++layer) {
    if (!media_[layer].empty()) {
      RTC_LOG(LS_VERBOSE) << "DeletePackets tl " << layer << " " << media_[layer].size()
                          << " media_packets purged";
    }
    for (RsfecPacket* p : media_[layer])
      p->Release();
    media_[layer].clear();
  }
}

}  // namespace webrtc
