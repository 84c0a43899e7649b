/*
 * Checks the router against recording modules that stand in for the RTP side. Each module keeps
 * the last frame, the header and all allocations it was given, and the modules of a fixture share
 * one call log, so the order of calls across modules can be compared. The cases cover activation,
 * the H.264 header, codecs without their own fields, the clamping of timing deltas and the split
 * of bitrates over modules.
 */
#include "webrtc/video/payload_router.h"

#include <string.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_payload_module.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {
namespace {

constexpr int kPayloadType = 107;

// Records what reaches it; every module appends to one shared call log.
class RecordingModule : public VideoPayloadModule {
 public:
  // The log is not owned and must outlive the module.
  RecordingModule(int index, std::vector<std::string>* calls) : index_(index), calls_(calls) {}

  int32_t SetSendingStatus(bool sending) override {
    calls_->push_back(std::to_string(index_) + (sending ? " sending" : " not sending"));
    return 0;
  }
  void SetSendingMediaStatus(bool sending) override {
    calls_->push_back(std::to_string(index_) + (sending ? " media" : " no media"));
  }
  bool SendOutgoingData(int frame_type, int8_t payload_type, uint32_t timestamp,
                        int64_t capture_time_ms, const uint8_t* payload, size_t size,
                        const RTPFragmentationHeader*, const RTPVideoHeader* video_header,
                        uint32_t* transport_frame_id_out) override {
    EXPECT_EQ(kPayloadType, payload_type);
    last_frame_type = frame_type;
    last_timestamp = timestamp;
    last_capture_time_ms = capture_time_ms;
    last_payload.assign(payload, payload + size);
    // Copied, because the router's header is a local variable that ends with its Encoded call. The
    // payload is copied above for comparison after the call.
    last_header = *video_header;
    *transport_frame_id_out = 77;
    // Counts refused frames as well, since send_result is only looked at on return.
    ++frames;
    return send_result;
  }
  void SetVideoBitrateAllocation(const VideoBitrateAllocation& allocation) override {
    allocations.push_back(allocation);
  }

  bool send_result = true;
  int frames = 0;
  // The starting values of -1 cannot be mistaken for those of the test image.
  int last_frame_type = -1;
  uint32_t last_timestamp = 0;
  int64_t last_capture_time_ms = -1;
  std::vector<uint8_t> last_payload;
  std::optional<RTPVideoHeader> last_header;
  std::vector<VideoBitrateAllocation> allocations;

 private:
  const int index_;
  std::vector<std::string>* const calls_;
};

EncodedVideoImage MakeImage() {
  static const uint8_t kBytes[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
  EncodedVideoImage image;
  // The image owns its buffer, so every call makes a new copy of the static bytes.
  image.buffer.reset(new uint8_t[sizeof(kBytes)]);
  memcpy(image.buffer.get(), kBytes, sizeof(kBytes));
  image.length = image.capacity = sizeof(kBytes);
  // 90000 ticks of the 90 kHz RTP clock are one second, in line with the capture time of 1000 ms.
  image.timestamp = 90000;
  image.capture_time_ms = 1000;
  image.frame_type = VideoFrameType::kKey;
  image.rotation = 90;
  image.content_type = 1;
  image.playout_delay_min_ms = 10;
  image.playout_delay_max_ms = 200;
  return image;
}

class PayloadRouterTest : public ::testing::Test {
 protected:
  // Declared before the modules, as they take its address when they are constructed.
  std::vector<std::string> calls_;
  RecordingModule module0_{0, &calls_};
  RecordingModule module1_{1, &calls_};
  RecordingModule module2_{2, &calls_};
};

TEST_F(PayloadRouterTest, ActivationChangesReachEveryModuleInOrderOnce) {
  PayloadRouter router({&module0_, &module1_}, kPayloadType);
  EXPECT_FALSE(router.IsActive());
  router.SetActive(true);
  // The repeated call must leave no entries in the log compared below.
  router.SetActive(true);
  EXPECT_TRUE(router.IsActive());
  router.SetActive(false);
  // Module 0 finishes both of its switches before module 1 starts, for turning on as well as off.
  EXPECT_EQ((std::vector<std::string>{"0 sending", "0 media", "1 sending", "1 media",
                                      "0 not sending", "0 no media", "1 not sending",
                                      "1 no media"}),
            calls_);
  // The flag is set here, but without a module there is nowhere to send, so the router does not
  // report itself active.
  PayloadRouter empty({}, kPayloadType);
  empty.SetActive(true);
  EXPECT_FALSE(empty.IsActive());
}

TEST_F(PayloadRouterTest, H264FrameSentWithItsPictureFieldsAndTrackLayer) {
  PayloadRouter router({&module0_}, kPayloadType);
  const EncodedVideoImage image = MakeImage();
  CodecSpecificFrameInfo info;
  info.codec_type = kVideoCodecH264;
  info.h264.packetization_mode = 1;
  info.h264.picture_id = 0x1234;
  // The router narrows this to a signed byte, so 255 arrives as -1 in the header. The same holds
  // for the next field.
  info.h264.tid = 255;        // None.
  info.h264.rpicdelta = 255;  // None.
  info.h264.d_bit = 1;
  info.h264.e_bit = 1;
  // Differs from the layer index below on purpose of the check: the header must end up with 2, not
  // 1.
  info.h264.w_value = 1;
  RTPFragmentationHeader fragmentation;
  fragmentation.layer_index = 2;

  // The same frame is tried before activation, with a valid module in place, so only the inactive
  // state can make it fail.
  EXPECT_EQ(EncodeCompleteCallback::Result::kErrorSendFailed,
            router.Encoded(image, &info, &fragmentation).error);
  EXPECT_EQ(0, module0_.frames);  // Inactive: nothing sent.

  router.SetActive(true);
  const EncodeCompleteCallback::Result result = router.Encoded(image, &info, &fragmentation);
  EXPECT_EQ(EncodeCompleteCallback::Result::kOk, result.error);
  // The id written by the module comes back unchanged in the result.
  EXPECT_EQ(77u, result.frame_id);
  // The frame type crosses the module interface as a plain int; a key frame is 3.
  EXPECT_EQ(3, module0_.last_frame_type);
  EXPECT_EQ(90000u, module0_.last_timestamp);
  EXPECT_EQ(1000, module0_.last_capture_time_ms);
  EXPECT_EQ(std::vector<uint8_t>(image.buffer.get(), image.buffer.get() + image.length),
            module0_.last_payload);
  const RTPVideoHeader& header = *module0_.last_header;
  EXPECT_EQ(kRtpVideoH264, header.codec);
  // The mode is carried over by number, and 1 is SingleNalUnit in the header's enum.
  EXPECT_EQ(H264PacketizationMode::SingleNalUnit, header.h264.packetization_mode);
  EXPECT_EQ(0x1234, header.h264.picture_id);
  EXPECT_EQ(-1, header.h264.temporal_id);
  EXPECT_EQ(-1, header.h264.ref_picture_delta);
  EXPECT_TRUE(header.h264.has_simulcast_stream);
  EXPECT_TRUE(header.h264.e_bit);
  EXPECT_EQ(2, header.h264.simulcast_stream);
  EXPECT_EQ(90, header.rotation);
  EXPECT_EQ(1, header.content_type);
  EXPECT_EQ(10, header.playout_delay_min_ms);
  EXPECT_EQ(200, header.playout_delay_max_ms);
  // MakeImage leaves the timing flag unset, so the router must not mark the header.
  EXPECT_FALSE(header.video_timing.is_timing_frame);

  // The module still writes its frame id, but a refused send has to come back as an error.
  module0_.send_result = false;
  EXPECT_EQ(EncodeCompleteCallback::Result::kErrorSendFailed,
            router.Encoded(image, &info, &fragmentation).error);
}

TEST_F(PayloadRouterTest, HeaderWithoutCodecFieldsForOtherCodecs) {
  PayloadRouter router({&module0_}, kPayloadType);
  router.SetActive(true);
  const EncodedVideoImage image = MakeImage();
  // No codec information at all: the frame goes out with an unnamed codec.
  router.Encoded(image, nullptr, nullptr);
  EXPECT_EQ(kRtpVideoNone, module0_.last_header->codec);
  CodecSpecificFrameInfo info;
  // The last type has no case of its own in the router and must look like missing information,
  // while the other three are named.
  for (VideoCodecType type : {kVideoCodecVP8, kVideoCodecVP9, kVideoCodecGeneric, kVideoCodecI420}) {
    info.codec_type = type;
    router.Encoded(image, &info, nullptr);
    EXPECT_EQ(type == kVideoCodecVP8   ? kRtpVideoVp8
              : type == kVideoCodecVP9 ? kRtpVideoVp9
              : type == kVideoCodecGeneric ? kRtpVideoGeneric
                                           : kRtpVideoNone,
              module0_.last_header->codec);
  }
  // One frame without information and four from the loop: an unnamed codec does not stop a frame.
  EXPECT_EQ(5, module0_.frames);
}

TEST_F(PayloadRouterTest, TimingDeltasClampedToSixteenBits) {
  PayloadRouter router({&module0_}, kPayloadType);
  router.SetActive(true);
  struct Case {
    int64_t start_ms;
    int64_t finish_ms;
    uint16_t start_delta;
    uint16_t finish_delta;
  };
  // With the capture at 1000 ms, 1005 and 1030 give 5 and 30. Deltas of 70000 and 70001 both stop
  // at 65535. A start at 900 lies before the capture and gives 0, while its finish at 1002 still
  // gives 2.
  for (const Case& c : {Case{1005, 1030, 5, 30}, Case{1000 + 70000, 1000 + 70001, 65535, 65535},
                        Case{900, 1002, 0, 2}}) {
    EncodedVideoImage image = MakeImage();
    image.is_timing_frame = true;
    image.encode_start_ms = c.start_ms;
    image.encode_finish_ms = c.finish_ms;
    router.Encoded(image, nullptr, nullptr);
    const VideoSendTiming& timing = module0_.last_header->video_timing;
    EXPECT_TRUE(timing.is_timing_frame);
    EXPECT_EQ(c.start_delta, timing.encode_start_delta_ms);
    EXPECT_EQ(c.finish_delta, timing.encode_finish_delta_ms);
    // The router fills only the two encoder times and leaves these later stages at zero.
    EXPECT_EQ(0, timing.packetization_finish_delta_ms);
    EXPECT_EQ(0, timing.pacer_exit_delta_ms);
  }
}

TEST_F(PayloadRouterTest, AllocationSplitBySpatialLayerUpToFirstEmptyOne) {
  VideoBitrateAllocation allocation;
  // Layer 0 adds up to 150000 over two temporal layers, layer 1 has 300000 and layer 2 has
  // nothing.
  allocation.SetBitrate(0, 0, 100000);
  allocation.SetBitrate(0, 1, 50000);
  allocation.SetBitrate(1, 0, 300000);
  PayloadRouter router({&module0_, &module1_, &module2_}, kPayloadType);
  router.OnBitrateAllocationUpdated(allocation);  // Inactive.
  EXPECT_TRUE(module0_.allocations.empty());
  router.SetActive(true);
  router.OnBitrateAllocationUpdated(allocation);
  // Exactly one allocation: the update sent while inactive was dropped and not delivered on
  // activation.
  ASSERT_EQ(1u, module0_.allocations.size());
  ASSERT_EQ(1u, module1_.allocations.size());
  EXPECT_TRUE(module2_.allocations.empty());
  EXPECT_EQ(150000u, module0_.allocations[0].get_sum_bps());
  // The temporal index survives the split.
  EXPECT_EQ(50000u, module0_.allocations[0].GetBitrate(0, 1));
  // Spatial layer 1 of the input has become layer 0 of its own module.
  EXPECT_EQ(300000u, module1_.allocations[0].GetBitrate(0, 0));
  EXPECT_EQ(300000u, module1_.allocations[0].get_sum_bps());

  PayloadRouter single({&module2_}, kPayloadType);
  single.SetActive(true);
  single.OnBitrateAllocationUpdated(allocation);
  ASSERT_EQ(1u, module2_.allocations.size());
  // With a single module nothing is split, so it gets 150000 + 300000.
  EXPECT_EQ(450000u, module2_.allocations[0].get_sum_bps());
}

}  // namespace
}  // namespace webrtc
