// Packets through the packet buffer's InsertPacket and frame search at ring
// sizes 32, 512 and 4096 (each found frame scans the ring for its newest
// arrival), 10-packet frames of 1200 bytes, beside memcpy of the same bytes;
// and frames through the frame buffer with 600 buffered before NextFrame
// takes them.

#include <string.h>

#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr size_t kPacketsPerFrame = 10;
constexpr size_t kPayloadBytes = 1200;
constexpr int kFramesPerBatch = 100;

class DroppingCollector : public FrameAssembledCallback {
 public:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    bytes_ += frame->size();
  }
  size_t bytes_ = 0;
};

void BM_PacketBufferInsertAndFindFrames(benchmark::State& state) {
  const size_t ring_size = static_cast<size_t>(state.range(0));
  SimulatedClock clock(1000000);
  DroppingCollector collector;
  rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, ring_size, ring_size, &collector);
  PacketSequenceBuilder builder(0);
  std::vector<ReceivedVideoPacket> packets;
  int64_t inserted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    packets.clear();
    for (int f = 0; f < kFramesPerBatch; ++f) {
      FrameOptions options;
      options.timestamp = static_cast<uint32_t>(inserted + f) * 3000;
      for (ReceivedVideoPacket& p : builder.Frame(kPacketsPerFrame, options, kPayloadBytes))
        packets.push_back(std::move(p));
    }
    state.ResumeTiming();
    for (ReceivedVideoPacket& p : packets) buffer->InsertPacket(std::move(p));
    inserted += kFramesPerBatch;
  }
  state.SetItemsProcessed(inserted * kPacketsPerFrame);
  state.SetBytesProcessed(inserted * kPacketsPerFrame * kPayloadBytes);
}
BENCHMARK(BM_PacketBufferInsertAndFindFrames)->Arg(32)->Arg(512)->Arg(4096);

// The reference: copying the same payload bytes into one frame buffer.
void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> payloads(kPacketsPerFrame, std::vector<uint8_t>(kPayloadBytes, 7));
  std::vector<uint8_t> frame(kPacketsPerFrame * kPayloadBytes);
  int64_t frames = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFramesPerBatch; ++f) {
      uint8_t* out = frame.data();
      for (const std::vector<uint8_t>& p : payloads) {
        memcpy(out, p.data(), p.size());
        out += p.size();
      }
      benchmark::DoNotOptimize(frame.data());
    }
    frames += kFramesPerBatch;
  }
  state.SetItemsProcessed(frames * kPacketsPerFrame);
  state.SetBytesProcessed(frames * kPacketsPerFrame * kPayloadBytes);
}
BENCHMARK(BM_MemcpySameBytes);

class HoldingCollector : public FrameAssembledCallback {
 public:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override { frames.push_back(std::move(frame)); }
  std::vector<std::unique_ptr<FrameObject>> frames;
};

// 600 frames inserted (each referring to the one before), then taken out.
void BM_FrameBufferInsertAndNextFrame(benchmark::State& state) {
  constexpr int kBuffered = 600;
  SimulatedClock clock(1000000);
  HoldingCollector collector;
  rtc::scoped_refptr<PacketBuffer> packets = PacketBuffer::Create(&clock, 4096, 4096, &collector);
  PacketSequenceBuilder builder(0);
  VCMFrameJitterEstimator jitter(&clock);
  VCMRenderTiming timing(&clock);
  FrameBuffer frame_buffer(&clock, &jitter, &timing, nullptr);
  uint16_t picture_id = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBuffered; ++i) {
      FrameOptions options;
      options.timestamp = static_cast<uint32_t>(frames + i) * 3000;
      options.playout_delay_min_ms = 0;
      options.playout_delay_max_ms = 0;
      for (ReceivedVideoPacket& p : builder.Frame(1, options, 100)) packets->InsertPacket(std::move(p));
    }
    state.ResumeTiming();
    for (std::unique_ptr<FrameObject>& frame : collector.frames) {
      frame->picture_id = picture_id;
      frame->num_references = frames == 0 && &frame == &collector.frames.front() ? 0 : 1;
      frame->references[0] = picture_id - 1;
      ++picture_id;
      frame_buffer.InsertFrame(std::move(frame));
    }
    std::unique_ptr<FrameObject> out;
    for (int i = 0; i < kBuffered; ++i) frame_buffer.NextFrame(0, &out);
    state.PauseTiming();
    collector.frames.clear();
    out.reset();
    state.ResumeTiming();
    frames += kBuffered;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FrameBufferInsertAndNextFrame);

}  // namespace
}  // namespace webrtc
