#include "webrtc/media/engine/simulcast.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"

namespace cricket {
namespace {

// "<w>x<h> <min>/<target>/<max> @<fps>" of each layer.
std::vector<std::string> Layers(const std::vector<webrtc::VideoStreamLayer>& streams) {
  std::vector<std::string> layers;
  for (const webrtc::VideoStreamLayer& s : streams) {
    layers.push_back(std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                     std::to_string(s.min_bitrate_bps) + "/" +
                     std::to_string(s.target_bitrate_bps) + "/" +
                     std::to_string(s.max_bitrate_bps) + " @" + std::to_string(s.max_framerate));
  }
  return layers;
}

TEST(SimulcastTest, LayersFromTheTable) {
  struct Case {
    int streams;
    int width;
    int height;
    int max_bitrate_bps;
    std::vector<std::string> layers;
  };
  const Case kCases[] = {
      {3, 1280, 720, 4000000,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/700000 @30",
        "1280x720 600000/2500000/3350000 @30"}},
      {3, 1280, 720, 3000000,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/700000 @30",
        "1280x720 600000/2500000/2500000 @30"}},
      {2, 1280, 720, 4000000,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/3850000 @30"}},
      {3, 640, 360, 1000000,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/850000 @30"}},
      {2, 400, 300, 100000, {"400x300 30000/150000/200000 @30"}},
      {3, 1281, 721, 1000,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/700000 @30",
        "1280x720 600000/2500000/2500000 @30"}},
      // A ceiling at the int range does not wrap the top layer's maximum.
      {3, 1280, 720, 2147483647,
       {"320x180 30000/150000/200000 @30", "640x360 150000/500000/700000 @30",
        "1280x720 600000/2500000/2146833647 @30"}},
  };
  for (const Case& c : kCases) {
    const std::vector<webrtc::VideoStreamLayer> streams =
        GetSimulcastConfig(c.streams, c.width, c.height, c.max_bitrate_bps, 56, 30, false);
    EXPECT_EQ(c.layers, Layers(streams)) << c.width << "x" << c.height << " " << c.streams;
    for (const webrtc::VideoStreamLayer& s : streams) {
      EXPECT_EQ(56, s.max_qp);
      EXPECT_EQ((std::vector<int>{0, 0}), s.temporal_layer_thresholds_bps);
    }
  }
}

TEST(SimulcastTest, NoLayoutFitsNoStreams) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(GetSimulcastConfig(0, 1280, 720, 4000000, 56, 30, false).empty());
  EXPECT_EQ(1, log.CountExact("SlotSimulcastMaxResolution"));
  // A negative pixel count matches no row.
  EXPECT_TRUE(GetSimulcastConfig(3, -1280, 720, 4000000, 56, 30, false).empty());
}

TEST(SimulcastTest, ScreenshareKeepsTheSize) {
  // One layer: the base layer is the top one and takes the whole ceiling.
  EXPECT_EQ((std::vector<std::string>{"1920x1080 10000/200000/5000000 @5"}),
            Layers(GetSimulcastConfig(2, 1920, 1080, 5000000, 56, 30, true)));
  kiv_test::ScopedFieldTrials trials("WebRTC-SimulcastScreenshare/Enabled/");
  EXPECT_TRUE(UseSimulcastScreenshare());
  const std::vector<webrtc::VideoStreamLayer> streams =
      GetSimulcastConfig(2, 1920, 1080, 5000000, 56, 30, true);
  EXPECT_EQ((std::vector<std::string>{"1920x1080 10000/200000/1000000 @5",
                                      "1920x1080 800000/4000000/5000000 @30"}),
            Layers(streams));
  EXPECT_EQ(std::vector<int>{200000}, streams[0].temporal_layer_thresholds_bps);
}

TEST(SimulcastTest, ScreenshareLayerRatesFromTheTrial) {
  struct Case {
    const char* group;
    int base_kbps;
    int upper_kbps;
    bool warning;
  } const kCases[] = {{"300-1500", 300, 1500, false},  {"300-200", 200, 1000, true},
                      {"40-500", 200, 1000, true},     {"6001-6001", 200, 1000, true},
                      {"abc", 200, 1000, true},        {"6000-6000", 6000, 6000, false},
                      {"50-50", 50, 50, false},        {"300-", 200, 1000, true},
                      {"99999999999-100", 200, 1000, true}, {"300-1500x", 300, 1500, false}};
  for (const Case& c : kCases) {
    kiv_test::ScopedFieldTrials trials(std::string("WebRTC-ScreenshareLayerRates/") + c.group +
                                       "/");
    kiv_test::CapturingLogSink log;
    const ScreenshareLayerRates rates = GetScreenshareLayerRates();
    EXPECT_EQ(c.base_kbps, rates.base_layer_kbps) << c.group;
    EXPECT_EQ(c.upper_kbps, rates.upper_layer_kbps) << c.group;
    EXPECT_EQ(c.warning ? 1 : 0,
              log.CountExact(std::string("Unable to parse WebRTC-ScreenshareLayerRates field "
                                         "trial group: '") +
                             c.group + "'."))
        << c.group;
  }
  kiv_test::CapturingLogSink log;
  const ScreenshareLayerRates defaults = GetScreenshareLayerRates();
  EXPECT_EQ(200, defaults.base_layer_kbps);
  EXPECT_EQ(1000, defaults.upper_layer_kbps);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SimulcastTest, SlotsToTheLargestSizeWithThatManyLayers) {
  struct Case {
    int layers;
    int width;
    int height;
    bool slotted;
    int slotted_width;
    int slotted_height;
  } const kCases[] = {{3, 1920, 1080, true, 1920, 1080}, {2, 1920, 1080, true, 640, 360},
                      {1, 1920, 1080, true, 320, 180},   {3, 1000, 600, true, 960, 540},
                      {3, 640, 360, false, 640, 360},    {2, 500, 300, true, 480, 270},
                      {2, 320, 180, false, 320, 180},    {1, 100, 100, true, 0, 0},
                      {4, 1920, 1080, false, 1920, 1080}, {0, 1920, 1080, false, 1920, 1080}};
  for (const Case& c : kCases) {
    int width = c.width;
    int height = c.height;
    EXPECT_EQ(c.slotted, SlotSimulcastMaxResolution(c.layers, &width, &height))
        << c.layers << " " << c.width;
    EXPECT_EQ(c.slotted_width, width) << c.layers << " " << c.width;
    EXPECT_EQ(c.slotted_height, height) << c.layers << " " << c.width;
  }
  kiv_test::CapturingLogSink log;
  int width = 1280;
  int height = 720;
  SlotSimulcastMaxResolution(2, &width, &height);
  EXPECT_EQ(1, log.CountExact("SlotSimulcastMaxResolution to width:640 height:360"));
}

}  // namespace
}  // namespace cricket
