#ifndef WEBRTC_AUDIO_AUDIO_STREAM_TEST_FIXTURE_FOR_TEST_H_
#define WEBRTC_AUDIO_AUDIO_STREAM_TEST_FIXTURE_FOR_TEST_H_

#include "gtest/gtest.h"
#include "webrtc/audio/audio_stream_services_for_test.h"

namespace webrtc {
namespace test {

// The streams' tests run over the scripted services.
class AudioStreamTest : public ::testing::Test, protected AudioStreamServices {
 protected:
  explicit AudioStreamTest(bool use_bbr = false) : AudioStreamServices(use_bbr) {}
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_STREAM_TEST_FIXTURE_FOR_TEST_H_
