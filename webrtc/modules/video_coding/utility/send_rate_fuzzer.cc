// The send side's rate keepers over the fuzzer's bytes as a script of rate
// updates, encoded frames, input frames, losses and clock steps: the frame
// dropper's bucket stays within its bounds and the encoder's share never
// exceeds the estimate.

#include <stdint.h>
#include <stdlib.h>

#include <cmath>

#include "webrtc/modules/video_coding/protection_bitrate_calculator.h"
#include "webrtc/modules/video_coding/utility/frame_dropper.h"
#include "webrtc/modules/video_coding/utility/media_optimizer.h"
#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

// Serves the input as a stream of numbers that never fails. Past the end it yields zero bytes, so
// a command cut short still runs with zeros for its missing arguments.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  // Big-endian, for one to four bytes. Next(2) over 01 02 gives 0x0102, or 258; with only 01 left
  // it gives 0x0100, or 256.
  uint32_t Next(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value = (value << 8) | (pos_ < size_ ? data_[pos_++] : 0);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Answers protection requests from the same reader as the main loop. Each request therefore moves
// the script on by up to twelve bytes, and the reader must outlive the sink.
class RandomSink : public webrtc::ProtectionRequestSink {
 public:
  explicit RandomSink(Reader* reader) : reader_(reader) {}
  void RequestProtection(const webrtc::FecRateRequest& delta, const webrtc::FecRateRequest& key,
                         uint32_t* video, uint32_t* nack, uint32_t* fec) override {
    // The rates are plain integers here but have to fit a byte, 0 to 255.
    if (delta.fec_rate < 0 || delta.fec_rate > 255 || key.fec_rate < 0 || key.fec_rate > 255 ||
        delta.max_fec_frames < 1 || delta.max_fec_frames > 6) {
      abort();
    }
    *video = reader_->Next(4);
    *nack = reader_->Next(4);
    *fec = reader_->Next(4);
  }

 private:
  Reader* const reader_;
};

// The largest frame the script makes, in kbit.
constexpr float kMaxFrameKbits = 8.0f * (1 << 24) / 1000;

// A number, at most three seconds of the target and the rest of one spread
// frame (spread frames go in at the leaks, past the cap).
void CheckBucket(const webrtc::FrameDropper& dropper) {
  const float target = dropper.target_bitrate();
  // The finite test is needed beside the bound, because a NaN compares false with everything and
  // would pass the second test. The 1e-5 leaves room for float rounding: a target of 1000 allows
  // 3000.03 plus 134217.728 kbit.
  if (!std::isfinite(dropper.accumulator()) ||
      dropper.accumulator() > 3 * target * (1 + 1e-5f) + kMaxFrameKbits) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader reader(data, size);
  webrtc::SimulatedClock clock(1000000);
  webrtc::VCMMediaOptimizer optimizer(&clock);
  webrtc::FrameDropper dropper;
  RandomSink sink(&reader);
  webrtc::ProtectionBitrateCalculator calculator(&clock, &sink);
  // The flag outlives this call, so it is set from the input here and cleared before returning;
  // otherwise one input's mode would leak into the next.
  webrtc::SetVideoQualityModeFlag(reader.Next(1) & 1);
  uint32_t timestamp = 0;
  // Each pass takes at least the command byte, so the loop ends.
  while (!reader.empty()) {
    // The modulo makes every byte a valid command: 0x0b is 11 and selects case 3.
    switch (reader.Next(1) % 8) {
      case 0:
        optimizer.SetEncodingData(static_cast<int32_t>(reader.Next(4)), reader.Next(4),
                                  static_cast<uint16_t>(reader.Next(2)),
                                  static_cast<uint16_t>(reader.Next(2)), reader.Next(1), 1, 1200);
        calculator.SetEncodingData(reader.Next(2), reader.Next(2), reader.Next(1), reader.Next(2));
        break;
      case 1: {
        const uint32_t estimate = reader.Next(4);
        optimizer.SetTargetRates(estimate);
        calculator.SetProtectionMethod(reader.Next(1) & 1, reader.Next(1) & 1);
        // Subtracting 100 from two bytes gives -100 to 65435, so negative values are tried too.
        const uint32_t target = calculator.SetTargetRates(
            estimate, static_cast<int>(reader.Next(2)) - 100, static_cast<uint8_t>(reader.Next(1)),
            static_cast<uint8_t>(reader.Next(1)), reader.Next(1) & 1,
            static_cast<int64_t>(reader.Next(2)));
        if (target > estimate)
          abort();
        break;
      }
      case 2: {
        webrtc::EncodedVideoImage image;
        // Three bytes reach 16777215, one byte below the size kMaxFrameKbits is computed from.
        image.length = reader.Next(3);
        image.frame_type =
            reader.Next(1) & 1 ? webrtc::VideoFrameType::kKey : webrtc::VideoFrameType::kDelta;
        // Steps of 0 to 65535 give repeated timestamps as well as growing ones, and the unsigned
        // sum wraps.
        timestamp += reader.Next(2);
        image.timestamp = timestamp;
        optimizer.UpdateWithEncodedData(image);
        calculator.UpdateWithEncodedData(image);
        dropper.Fill(image.length, image.frame_type != webrtc::VideoFrameType::kKey);
        break;
      }
      case 3:
        optimizer.DropFrame();
        dropper.Leak(reader.Next(1));
        dropper.DropFrame();
        break;
      case 4:
        dropper.SetRates(static_cast<float>(reader.Next(3)), static_cast<float>(reader.Next(1)));
        break;
      case 5:
        clock.AdvanceTimeMilliseconds(reader.Next(2));
        break;
      case 6:
        // The results are dropped; the calls are made for what they do inside.
        optimizer.SentBitRate();
        optimizer.SentFrameRate();
        optimizer.InputFrameRate();
        break;
      default:
        dropper.Enable(reader.Next(1) & 1);
        break;
    }
    // Checked after every command, so a failure points at the command that caused it.
    CheckBucket(dropper);
  }
  webrtc::SetVideoQualityModeFlag(false);
  return 0;
}
