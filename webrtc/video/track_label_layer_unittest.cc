/*
 * Runs a table of labels through TrackLabelToLayer and checks the layer and the number of error
 * lines for each.
 */
#include "webrtc/video/track_label_layer.h"

#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

TEST(TrackLabelToLayerTest, MapsTheFourLabelsAndLogsAnyOther) {
  struct Case {
    const char* label;
    int layer;
    int errors;
  };
  const Case cases[] = {{"quorix_video_camera_large", 2, 0}, {"quorix_video_camera_small", 1, 0},
                        {"quorix_video_screen_share", 0, 0}, {"quorix_video_camera_super", 3, 0},
                        {"quorix_video_camera", 0, 1},       {"", 0, 1}};
  for (const Case& c : cases) {
    // A new sink for each case: the last two rows each expect one error, so counts must not add
    // up.
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.layer, TrackLabelToLayer(c.label)) << c.label;
    EXPECT_EQ(c.errors, log.Count("Wrong TrackId!")) << c.label;
  }
}

}  // namespace
}  // namespace webrtc
