// The small records shared by the RTP, codec and stream code.

#include <string.h>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"
#include "webrtc/modules/rtp_rtcp/include/stream_id.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"

namespace webrtc {
namespace {

TEST(VideoBitrateAllocationTest, RefusesASumBeyond32BitsAndChangesNothing) {
  VideoBitrateAllocation allocation;
  EXPECT_TRUE(allocation.SetBitrate(0, 0, 4294967295u));
  EXPECT_FALSE(allocation.SetBitrate(0, 1, 1));
  EXPECT_EQ(4294967295u, allocation.GetBitrate(0, 0));
  EXPECT_EQ(0u, allocation.GetBitrate(0, 1));
  EXPECT_EQ(4294967295u, allocation.get_sum_bps());
  // Replacing a layer counts only the difference.
  EXPECT_TRUE(allocation.SetBitrate(0, 0, 1000));
  EXPECT_TRUE(allocation.SetBitrate(0, 3, 500));
  EXPECT_TRUE(allocation.SetBitrate(4, 0, 7));
  EXPECT_EQ(1500u, allocation.GetSpatialLayerSum(0));
  EXPECT_EQ(1507u, allocation.get_sum_bps());
}

TEST(VideoBitrateAllocationDeathTest, LayerIndicesOutOfRangeStopTheProcess) {
  VideoBitrateAllocation allocation;
  EXPECT_DEATH(allocation.SetBitrate(5, 0, 1), "spatial_index < kMaxSpatialLayers \\(5 vs\\. 5\\)");
  EXPECT_DEATH(allocation.GetBitrate(0, 4), "temporal_index < kMaxTemporalStreams \\(4 vs\\. 4\\)");
}

TEST(VideoCodecSettingsTest, NamesTypesBothWays) {
  struct Case {
    VideoCodecType type;
    const char* name;  // Null when the type has none.
  };
  const Case cases[] = {{kVideoCodecVP8, "VP8"},     {kVideoCodecVP9, "VP9"},
                        {kVideoCodecH264, "H264"},   {kVideoCodecI420, "I420"},
                        {kVideoCodecRED, "RED"},     {kVideoCodecULPFEC, "ULPFEC"},
                        {kVideoCodecFlexfec, nullptr}, {kVideoCodecGeneric, "Generic"},
                        {kVideoCodecUnknown, nullptr}, {kVideoCodecRSFEC, "RSFEC"},
                        {static_cast<VideoCodecType>(42), nullptr}};
  for (const Case& c : cases) {
    const std::optional<const char*> name = VideoCodecTypeName(c.type);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.type;
      continue;
    }
    ASSERT_TRUE(name.has_value()) << c.type;
    EXPECT_STREQ(c.name, *name);
    EXPECT_EQ(c.type, VideoCodecTypeFromName(c.name));
  }
  EXPECT_EQ(kVideoCodecH264, VideoCodecTypeFromName("h264"));
  EXPECT_EQ(kVideoCodecRSFEC, VideoCodecTypeFromName("rsfec"));
  EXPECT_FALSE(VideoCodecTypeFromName("FlexFEC").has_value());
  EXPECT_FALSE(VideoCodecTypeFromName("").has_value());
}

TEST(VideoCodecSettingsTest, StartsUnknownAndZeroed) {
  VideoCodecSettings settings;
  EXPECT_EQ(kVideoCodecUnknown, settings.codec_type);
  EXPECT_EQ(0, settings.payload_name[0]);
  EXPECT_EQ(0u, settings.max_bitrate_kbps);
  EXPECT_EQ(0, settings.number_of_simulcast_streams);
  EXPECT_EQ(kRealtimeVideo, settings.mode);
  EXPECT_FALSE(settings.codec_specific.H264.frame_dropping_on);
}

TEST(RTPFragmentationHeaderTest, GrowsKeepingEntriesAndNeverShrinks) {
  RTPFragmentationHeader header;
  header.VerifyAndAllocateFragmentationHeader(2);
  for (int i = 0; i < 2; ++i) {
    header.fragmentation_offset[i] = 10 + i;
    header.fragmentation_length[i] = 20 + i;
    header.fragmentation_time_diff[i] = static_cast<uint16_t>(30 + i);
    header.fragmentation_pl_type[i] = static_cast<uint8_t>(40 + i);
  }
  header.VerifyAndAllocateFragmentationHeader(5);
  ASSERT_EQ(5, header.fragmentation_count);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(10u + i, header.fragmentation_offset[i]);
    EXPECT_EQ(20u + i, header.fragmentation_length[i]);
    EXPECT_EQ(30 + i, header.fragmentation_time_diff[i]);
    EXPECT_EQ(40 + i, header.fragmentation_pl_type[i]);
  }
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(0u, header.fragmentation_offset[i]);
    EXPECT_EQ(0u, header.fragmentation_length[i]);
    EXPECT_EQ(0, header.fragmentation_time_diff[i]);
    EXPECT_EQ(0, header.fragmentation_pl_type[i]);
  }
  size_t* offsets = header.fragmentation_offset.get();
  header.VerifyAndAllocateFragmentationHeader(3);
  EXPECT_EQ(5, header.fragmentation_count);
  EXPECT_EQ(offsets, header.fragmentation_offset.get());
}

TEST(StreamIdTest, SixteenCharactersHaveNoTerminator) {
  StreamId id;
  EXPECT_TRUE(id.empty());
  id.Set("abcdefghijklmnop");
  EXPECT_EQ(16u, id.size());
  EXPECT_EQ(0, memcmp(id.data(), "abcdefghijklmnop", 16));
  id.Set("xy");
  EXPECT_EQ("xy", id.ToString());
  EXPECT_TRUE(id == StreamId("xy"));
  EXPECT_DEATH(id.Set("abcdefghijklmnopq"), "size <= kMaxSize");
}

TEST(MediaRecordsTest, StartWithTheirDefaults) {
  const RtpHeaderInfo header;
  EXPECT_EQ(-1, header.playout_delay.min_ms);
  EXPECT_EQ(-1, header.playout_delay.max_ms);
  EXPECT_EQ(0xFFFF, header.picture_id.picid);
  EXPECT_EQ(255, header.picture_id.tid);
  EXPECT_EQ(255, header.picture_id.rpicdelta);
  EXPECT_FALSE(header.has_picture_id);
  EXPECT_EQ(0u, header.ssrc);
  EXPECT_TRUE(header.stream_id.empty());

  StreamDataCounters counters;
  EXPECT_EQ(-1, counters.first_packet_time_ms);
  counters.transmitted.AddPacket(100, 12, 8);
  EXPECT_EQ(80u, counters.transmitted.payload_bytes);
  EXPECT_EQ(100u, counters.transmitted.TotalBytes());
  EXPECT_EQ(1u, counters.transmitted.packets);
}

}  // namespace
}  // namespace webrtc
