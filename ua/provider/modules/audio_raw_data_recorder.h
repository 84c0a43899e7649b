#ifndef UA_PROVIDER_MODULES_AUDIO_RAW_DATA_RECORDER_H_
#define UA_PROVIDER_MODULES_AUDIO_RAW_DATA_RECORDER_H_

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <memory>

#include "ua/provider/modules/ring_buffer.h"
#include "webrtc/system_wrappers/include/stream.h"

class SharedVoiceEngine;
namespace webrtc {
class VoEBase;
class VoEFile;
class VoiceEngine;
}  // namespace webrtc

// The publish recorder of the external PCM streams: it owns the publish FIFO
// and, while started, the shared voice engine plays it as microphone input
// on every sending channel (the transmit mixer's file, mixed with the
// microphone), so each 10 ms capture frame takes the next 10 ms of the
// publish mix. The media mix (the files' streams) goes through a FIFO of its
// own, which the transmit mixer adds to the sent audio after the capture
// processing, block for block with the publish FIFO. Start and Stop block on
// the worker thread; the Reads run on the capture path and take only their
// FIFO's lock.
class audioRawDataRecorder : public webrtc::InStream {
 public:
  explicit audioRawDataRecorder(SharedVoiceEngine* voice_engine);
  ~audioRawDataRecorder() override;
  audioRawDataRecorder(const audioRawDataRecorder&) = delete;
  audioRawDataRecorder& operator=(const audioRawDataRecorder&) = delete;

  // 0 when the microphone feed runs; -2 no voice engine, -5 no file
  // interface, -6 a rate without a PCM file format, -7 the transmit mixer's
  // file player is taken, -8 the feed did not start.
  int Start(int32_t sample_rate, int32_t channels);
  // Stops the feed when it runs; 0.
  int Stop();
  // Whether the feed was started and not stopped.
  bool Started() const { return started_; }
  // While the feed holds it (worker thread): the base interface, for the
  // transmit mixer's mix switch.
  webrtc::VoEBase* base() const { return base_; }

  RingBuffer* fifo() const { return fifo_.get(); }
  RingBuffer* media_fifo() const { return media_feed_.fifo(); }
  // Appends a publish frame to the dump file when dumping; playout path.
  void Dump(const void* bytes, size_t length);

  // The voice engine's headerless 16-bit file format of a rate (8, 16, 32,
  // 48 kHz); 0 for other rates.
  static int PcmFileFormat(int32_t sample_rate);

  int Rewind() override { return 0; }
  // The transmit mixer's file player reads the feed in the layout it was
  // started with, whatever the engine mode.
  size_t PcmChannels() const override { return static_cast<size_t>(channels_.load()); }
  // 20 ms of audio gathers before the feed delivers. The first read after
  // Start keeps only the newest 20 ms: the playout path fills the FIFO from
  // Start on, while the capture path reads only once a channel sends, and a
  // FIFO full by then (640 ms) would stand as the publish's delay for the
  // whole call.
  int Read(void* buffer, size_t length) override;
  // How long the blocks that Read returns wait, smoothed over the last
  // reads: in the publish FIFO (what it holds after a read) and, before it,
  // in the pushed streams (SetUpstreamQueuedMs). The capture path's, as Read.
  int QueuedMs() const override;
  // The playout path, after each pump read of the published streams: how
  // long the samples it read had waited there (the longest of them).
  void SetUpstreamQueuedMs(int ms) { upstream_queued_ms_.store(ms); }

 private:
  // The media FIFO as the transmit mixer's processed-media source.
  class MediaFeed : public webrtc::InStream {
   public:
    explicit MediaFeed(const audioRawDataRecorder* recorder) : recorder_(recorder) {}
    RingBuffer* fifo() const { return fifo_.get(); }
    int Read(void* buffer, size_t length) override;
    size_t PcmChannels() const override { return recorder_->PcmChannels(); }

   private:
    const audioRawDataRecorder* const recorder_;
    const std::unique_ptr<RingBuffer> fifo_ = std::make_unique<RingBuffer>();
  };

  // The bytes that gather before a feed delivers: 20 ms.
  uint32_t StartDelayBytes() const;
  int StartFeed_w();
  void StopFeed_w();

  SharedVoiceEngine* const voice_engine_access_;
  const std::shared_ptr<RingBuffer> fifo_;
  MediaFeed media_feed_{this};
  // Written on the worker thread; started_ read by the callers.
  webrtc::VoEFile* file_ = nullptr;
  webrtc::VoEBase* base_ = nullptr;
  webrtc::VoiceEngine* voice_engine_ = nullptr;
  std::atomic<bool> started_{false};
  // Cleared by Start, set by the first read after it (capture path).
  std::atomic<bool> reading_{false};
  std::atomic<int32_t> sample_rate_{0};
  std::atomic<int32_t> channels_{0};
  std::atomic<int> upstream_queued_ms_{0};
  // QueuedMs' figure, smoothed over this many reads; the capture path's.
  static constexpr int kQueuedSmoothingBlocks = 32;
  static constexpr int kHalfBlockMs = 5;
  double queued_ms_ = 0;
  FILE* dump_ = nullptr;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_RAW_DATA_RECORDER_H_
