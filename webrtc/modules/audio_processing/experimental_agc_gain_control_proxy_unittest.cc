/*
 * Checks that the proxy carries the volume by itself, swallows settings and still lets the real
 * gain control's state show through. No format is ever given to the real one, so its setters only
 * store values here.
 */
#include "webrtc/modules/audio_processing/experimental_agc_gain_control_proxy.h"

#include "gtest/gtest.h"
#include "webrtc/modules/audio_processing/gain_control_impl.h"

namespace webrtc {
namespace {

TEST(ExperimentalAgcGainControlProxyTest, CarriesTheVolumeAndIgnoresSettings) {
  rtc::CriticalSection lock;
  // One lock can serve as both because rtc::CriticalSection may be entered again by the thread
  // that holds it.
  GainControlImpl real(&lock, &lock);
  ExperimentalAgcGainControlProxy proxy(&real, &lock);
  EXPECT_EQ(0, proxy.analog_level());
  EXPECT_EQ(0, proxy.GetMicVolume());
  EXPECT_EQ(0, proxy.set_stream_analog_level(300));  // no range check here
  EXPECT_EQ(300, proxy.GetMicVolume());
  proxy.SetMicVolume(120);
  EXPECT_EQ(120, proxy.analog_level());
  EXPECT_EQ(0, real.analog_level());

  // The real control would answer -6 to a target of 99 or a range of 10 to 5, so 0 shows the call
  // stopped at the proxy.
  EXPECT_EQ(0, proxy.set_mode(2));
  EXPECT_EQ(0, proxy.set_target_level_dbfs(99));
  EXPECT_EQ(0, proxy.set_compression_gain_db(50));
  EXPECT_EQ(0, proxy.enable_limiter(false));
  EXPECT_EQ(0, proxy.set_analog_level_range(10, 5));
  EXPECT_EQ(GainControl::kAnalogAdaptive, real.mode());
  EXPECT_EQ(GainControl::kAnalogAdaptive, proxy.mode());
  EXPECT_EQ(3, proxy.target_level_dbfs());
  EXPECT_EQ(9, proxy.compression_gain_db());
  EXPECT_TRUE(proxy.limiter_enabled());
  EXPECT_EQ(0, proxy.analog_level_min());
  EXPECT_EQ(255, proxy.analog_level_max());

  // The real gain control's own settings show through.
  real.set_mode(GainControl::kFixedDigital);
  real.set_compression_gain_db(20);
  EXPECT_EQ(GainControl::kAnalogAdaptive, proxy.mode());
  EXPECT_EQ(20, proxy.compression_gain_db());

  EXPECT_FALSE(real.enabled());
  EXPECT_EQ(0, proxy.set_enabled(true));
  EXPECT_TRUE(real.enabled());
  EXPECT_TRUE(proxy.enabled());
  EXPECT_FALSE(proxy.capture_saturated());
}

}  // namespace
}  // namespace webrtc
