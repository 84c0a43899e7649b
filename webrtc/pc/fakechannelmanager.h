/*
 * Answers questions about supported codecs and header extensions from fixed lists, for code that
 * needs a channel manager without real media engines. The constructor fills the public vectors,
 * and each getter assigns one of them to the caller's output, replacing what was there. The
 * getters read the vectors at call time, so a list changed after construction shows in later
 * answers.
 */
#ifndef WEBRTC_PC_FAKECHANNELMANAGER_H_
#define WEBRTC_PC_FAKECHANNELMANAGER_H_

#include <vector>

#include "webrtc/pc/channelmanagerinterface.h"

namespace cricket {

// A channel manager with fixed supported lists: opus 111, PCMU 0, CN 13
// (receive also ISAC 103); VP8 96 with rtx 97, H.264 constrained baseline
// 100 with rtx 101, H.264 high 102, rsfec 111; google-data 109 and
// google-sctp-data 108; audio level 1 and abs-send-time 3 for audio,
// abs-send-time 3, orientation 4 and transport-cc 5 for video.
class FakeChannelManager : public ChannelManagerInterface {
 public:
  FakeChannelManager() {
    audio_send_codecs = {AudioCodec(111, "opus", 48000, 0, 2),
                         AudioCodec(0, "PCMU", 8000, 0, 1),
                         AudioCodec(13, "CN", 8000, 0, 1)};
    // Index 0 is opus. Both settings must come before the copy below, so that opus has the same
    // parameter and feedback for receiving.
    audio_send_codecs[0].SetParam("minptime", "10");
    audio_send_codecs[0].AddFeedbackParam(FeedbackParam("transport-cc"));
    audio_receive_codecs = audio_send_codecs;
    // Placed right after opus, which makes the receive order 111, 103, 0, 13. The send and receive
    // lists thus differ in both content and positions.
    audio_receive_codecs.insert(audio_receive_codecs.begin() + 1,
                                AudioCodec(103, "ISAC", 16000, 0, 1));
    // Id 3 means abs-send-time for audio and for video alike, so the two lists agree where they
    // share an extension.
    audio_extensions = {
        webrtc::RtpExtension(webrtc::RtpExtension::kAudioLevelUri, 1),
        webrtc::RtpExtension(webrtc::RtpExtension::kAbsSendTimeUri, 3)};
    VideoCodec vp8(96, "VP8");
    vp8.AddFeedbackParam(FeedbackParam("nack"));
    vp8.AddFeedbackParam(FeedbackParam("nack", "pli"));
    vp8.AddFeedbackParam(FeedbackParam("goog-remb"));
    // Differs from 102 in its profile, and it alone of the two has picture loss feedback and the
    // level asymmetry parameter.
    VideoCodec h264(100, "H264");
    h264.SetParam("profile-level-id", "42e01f");
    h264.SetParam("packetization-mode", "1");
    h264.SetParam("level-asymmetry-allowed", "1");
    h264.AddFeedbackParam(FeedbackParam("nack", "pli"));
    VideoCodec h264_high(102, "H264");
    h264_high.SetParam("profile-level-id", "640c1f");
    h264_high.SetParam("packetization-mode", "1");
    // Each rtx entry follows the codec it repairs: 97 points to 96 and 101 to 100, while 102 has
    // none. Number 111 is also opus in the audio lists, so payload types overlap between audio and
    // video.
    video_codecs = {vp8, Rtx(97, 96), h264, Rtx(101, 100), h264_high,
                    VideoCodec(111, "rsfec")};
    video_extensions = {
        webrtc::RtpExtension(webrtc::RtpExtension::kAbsSendTimeUri, 3),
        webrtc::RtpExtension(webrtc::RtpExtension::kVideoRotationUri, 4),
        webrtc::RtpExtension(webrtc::RtpExtension::kTransportSequenceNumberUri,
                             5)};
    data_codecs = {DataCodec(109, kGoogleRtpDataCodecName),
                   DataCodec(kGoogleSctpDataCodecPlType,
                             kGoogleSctpDataCodecName)};
  }

  // The "apt" parameter ties the retransmission codec to the payload type it retransmits; Rtx(97,
  // 96) serves VP8.
  static VideoCodec Rtx(int id, int apt) {
    VideoCodec rtx(id, "rtx");
    rtx.SetParam("apt", apt);
    return rtx;
  }

  void GetSupportedAudioSendCodecs(
      std::vector<AudioCodec>* codecs) const override {
    *codecs = audio_send_codecs;
  }
  void GetSupportedAudioReceiveCodecs(
      std::vector<AudioCodec>* codecs) const override {
    *codecs = audio_receive_codecs;
  }
  void GetSupportedAudioRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const override {
    *extensions = audio_extensions;
  }
  void GetSupportedVideoCodecs(std::vector<VideoCodec>* codecs) const override {
    *codecs = video_codecs;
  }
  void GetSupportedVideoRtpHeaderExtensions(
      std::vector<webrtc::RtpExtension>* extensions) const override {
    *extensions = video_extensions;
  }
  void GetSupportedDataCodecs(std::vector<DataCodec>* codecs) const override {
    *codecs = data_codecs;
  }

  // Changing this list later does not change the receive list, which is a separate copy.
  std::vector<AudioCodec> audio_send_codecs;
  std::vector<AudioCodec> audio_receive_codecs;
  std::vector<webrtc::RtpExtension> audio_extensions;
  std::vector<VideoCodec> video_codecs;
  std::vector<webrtc::RtpExtension> video_extensions;
  std::vector<DataCodec> data_codecs;
};

}  // namespace cricket

#endif  // WEBRTC_PC_FAKECHANNELMANAGER_H_
