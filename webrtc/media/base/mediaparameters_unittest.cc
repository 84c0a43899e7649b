/*
 * Compares exact printed text: the parameter records for sending and receiving, then the audio
 * options, so a changed separator or field order fails here.
 */
#include "webrtc/media/base/mediaparameters.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

TEST(MediaParametersTest, TheThreeSendFormsAndTheReceiveForm) {
  EXPECT_EQ(
      "{codecs: [], extensions: [], max_bandwidth_bps: -1, options: "
      "AudioOptions {}}",
      AudioSendParameters().ToString());
  // The comma before the closing brace is part of the expected form, as no options follow the
  // bandwidth.
  EXPECT_EQ("{codecs: [], extensions: [], max_bandwidth_bps: -1, }",
            VideoSendParameters().ToString());
  DataSendParameters data;
  // This extension must not appear in the text below, since the data form leaves extensions out.
  data.extensions.push_back(webrtc::RtpExtension("urn:x", 1));
  data.codecs.push_back(DataCodec(109, "google-data"));
  EXPECT_EQ("{codecs: [DataCodec[109:google-data]], max_bandwidth_bps: -1}",
            data.ToString());
  VideoRecvParameters recv;
  EXPECT_EQ("{codecs: [], extensions: []}", recv.ToString());
  recv.codecs = {VideoCodec(96, "VP8"), VideoCodec(97, "rtx")};
  recv.extensions = {webrtc::RtpExtension("urn:a", 2, true)};
  EXPECT_EQ(
      "{codecs: [VideoCodec[96:VP8], VideoCodec[97:rtx]], extensions: "
      "[{uri: urn:a, id: 2, encrypt}]}",
      recv.ToString());
  const MediaRecvParameters<AudioCodec>& base = AudioRecvParameters();
  EXPECT_EQ("{codecs: [], extensions: []}", base.ToString());
}

TEST(AudioOptionsTest, PrintsSetOptionsInTableOrder) {
  AudioOptions options;
  // Set first but expected near the end: the output follows the table, not the order of
  // assignment.
  options.ec_mode = 2;
  options.echo_cancellation = true;
  // An option set to false still prints; only an unset one is left out.
  options.typing_detection = false;
  options.tx_agc_target_dbov = 3;
  options.recording_sample_rate = 48000;
  options.level_control_initial_peak_level_dbfs = -3.5f;
  options.audio_network_adaptor_config = "never printed";
  EXPECT_EQ(
      "AudioOptions {aec: true, typing: false, "
      "level_control_initial_peak_level_dbfs: -3.5, tx_agc_target_dbov: 3, "
      "ec_mode: 2, recording_sample_rate: 48000, }",
      options.ToString());
  AudioOptions unset;
  // Assigning an all-unset record clears every option set above.
  options = unset;
  EXPECT_EQ("AudioOptions {}", options.ToString());
  EXPECT_EQ("", ToStringIfSet("agc", std::optional<bool>()));
}

}  // namespace
}  // namespace cricket
