#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

#include <gtest/gtest.h>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/kiv_global_config.h"

namespace webrtc {
namespace {

// The Opus encoders reach the one process-wide control, which follows the
// process's switches.
TEST(ProcessAudioDynamicControlTest, OneControlFollowsTheServerSwitches) {
  AudioDynamicControlImpl* control = ProcessAudioDynamicControl();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(control, ProcessAudioDynamicControl());
  EXPECT_EQ(control, AudioDynamicControlGlobal.load());

  // With the process's adaptation switch off the figures are the fixed ones.
  GetCallServerSwitches().enable_audio_bw_adpt = 0;
  EXPECT_EQ(112000, control->AudioShare(500000));
  EXPECT_EQ(24576, control->GetAudioBitrate());
  EXPECT_EQ(3, control->GetRedLevel());
}

// The engine mode the SDK sets reaches the process's control as it changes:
// the stereo high-quality mode grants audio more bandwidth than the others.
TEST(ProcessAudioDynamicControlTest, FollowsTheEngineMode) {
  AudioDynamicControlImpl* control = ProcessAudioDynamicControl();
  const int adaptation = GetCallServerSwitches().enable_audio_bw_adpt;
  const int engine_mode = KivGlobalConfig::GetEngineMode();
  GetCallServerSwitches().enable_audio_bw_adpt = 1;
  control->Reset();
  const struct {
    int engine_mode;
    int audio_bandwidth_bps;
  } kRows[] = {{17, 138400}, {16, 114400}, {1, 114400}, {17, 138400}};
  for (const auto& row : kRows) {
    KivGlobalConfig::SetEngineMode(row.engine_mode);
    control->AudioShare(500000);
    EXPECT_EQ(row.audio_bandwidth_bps, control->bandwidth_bps()) << "engine mode " << row.engine_mode;
  }
  KivGlobalConfig::SetEngineMode(engine_mode);
  GetCallServerSwitches().enable_audio_bw_adpt = adaptation;
}

}  // namespace
}  // namespace webrtc
