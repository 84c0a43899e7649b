/*
 * Checks the plain configuration records that the call's streams are built from: the exact text
 * their ToString gives, what their equality looks at, which codec settings a holder writes into,
 * and who shares the holder after a copy or a move. Each test builds its own records and no state
 * passes between them. The expected texts are compared whole, so a changed field name, order or
 * separator fails the first test.
 */
#include <gtest/gtest.h>

#include <string>

#include "webrtc/api/call/transport.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/api/rtp_config.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Stands in for a real transport and sends nothing. The text test needs it just to have a non-null
// pointer, which prints as "(Transport)" where an unset one prints as "null".
class NullTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// Pairs each record's text with the expected one, for default records and for filled ones, so both
// the "<unset>" and "null" forms and the nested forms are covered.
TEST(CallConfigRecordsTest, TextForms) {
  NullTransport transport;
  AudioSendStream::Config unset;
  AudioSendStream::Config full;
  full.rtp.ssrc = 1234;
  // One extension is plain and one has the encryption argument set, since the text adds ",
  // encrypt" for the second kind alone.
  full.rtp.extensions = {RtpExtension(RtpExtension::kAudioLevelUri, 1),
                         RtpExtension(RtpExtension::kTransportSequenceNumberUri, 5, true)};
  full.rtp.nack.rtp_history_ms = 1000;
  full.rtp.c_name = "cname";
  full.send_transport = &transport;
  full.voe_channel_id = 3;
  full.min_bitrate_bps = 6000;
  full.max_bitrate_bps = 510000;
  full.send_codec_spec.emplace(111, AudioSdpFormat("opus", 48000, 2, {{"stereo", "1"}}));
  full.send_codec_spec->nack_enabled = true;
  // Covers the branches the opus spec leaves out: a comfort noise payload type that is set, and a
  // format with no parameters, which prints as "{}".
  AudioSendStream::Config::SendCodecSpec with_cng(0, AudioSdpFormat("PCMU", 8000, 1));
  with_cng.cng_payload_type = 13;
  // The RTX payload type is left alone here, so the expected text also pins its default of -1.
  UlpfecConfig ulpfec;
  ulpfec.ulpfec_payload_type = 117;
  ulpfec.red_payload_type = 116;
  RsfecConfig rsfec;
  rsfec.rsfec_payload_type = 125;
  rsfec.red_rtx_payload_type = 98;

  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {NackSettings().ToString(), "{rtp_history_ms: 0}"},
      {ulpfec.ToString(), "{ulpfec_payload_type: 117, red_payload_type: 116, red_rtx_payload_type: -1}"},
      {rsfec.ToString(), "{rsfec_payload_type: 125, red_rtx_payload_type: 98}"},
      {unset.ToString(),
       "{rtp: {ssrc: 0, extensions: [], nack: {rtp_history_ms: 0}, c_name: }, send_transport: "
       "null, voe_channel_id: -1, min_bitrate_bps: -1, max_bitrate_bps: -1, send_codec_spec: "
       "<unset>}"},
      {full.ToString(),
       "{rtp: {ssrc: 1234, extensions: [{uri: urn:ietf:params:rtp-hdrext:ssrc-audio-level, id: "
       "1}, {uri: http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01, id: "
       "5, encrypt}], nack: {rtp_history_ms: 1000}, c_name: cname}, send_transport: (Transport), "
       "voe_channel_id: 3, min_bitrate_bps: 6000, max_bitrate_bps: 510000, send_codec_spec: "
       "{nack_enabled: true, transport_cc_enabled: false, cng_payload_type: <unset>, "
       "payload_type: 111, format: {name: opus, clockrate_hz: 48000, num_channels: 2, "
       "parameters: {stereo: 1}}}}"},
      {with_cng.ToString(),
       "{nack_enabled: false, transport_cc_enabled: false, cng_payload_type: 13, payload_type: "
       "0, format: {name: PCMU, clockrate_hz: 8000, num_channels: 1, parameters: {}}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.text);
}

// Starts from equal records and changes one field at a time, so a field left out of a comparison
// shows up as a failure.
TEST(CallConfigRecordsTest, Equalities) {
  UlpfecConfig a, b;
  EXPECT_TRUE(a == b);
  b.red_rtx_payload_type = 99;
  EXPECT_FALSE(a == b);
  RsfecConfig c, d;
  EXPECT_TRUE(c == d);
  d.rsfec_payload_type = 125;
  EXPECT_FALSE(c == d);

  using Spec = AudioSendStream::Config::SendCodecSpec;
  const Spec base(111, AudioSdpFormat("opus", 48000, 2));
  Spec same = base;
  same.format.name = "OPUS";  // names compare without case
  EXPECT_TRUE(base == same);
  // Works on a fresh copy of the base at each call, so changes never add up and a difference can
  // come from one field alone. It goes through operator!=, while the checks above use operator==.
  const auto differs = [&base](void (*change)(Spec*)) {
    Spec other = base;
    change(&other);
    return base != other;
  };
  EXPECT_TRUE(differs([](Spec* s) { s->payload_type = 110; }));
  EXPECT_TRUE(differs([](Spec* s) { s->nack_enabled = true; }));
  EXPECT_TRUE(differs([](Spec* s) { s->transport_cc_enabled = true; }));
  EXPECT_TRUE(differs([](Spec* s) { s->cng_payload_type = 13; }));
  EXPECT_TRUE(differs([](Spec* s) { s->codec_bitrate_bps = 32000; }));
  EXPECT_TRUE(differs([](Spec* s) { s->format.clockrate_hz = 16000; }));
}

// Runs five codec types against three holders, fifteen pairs in all, and expects a write in the
// three pairs where the types match.
TEST(CallConfigRecordsTest, FillVideoCodecCopiesOnlyTheMatchingPart) {
  VideoCodecH264 h264{};
  h264.frame_dropping_on = true;
  h264.numTempLayer = 3;
  VideoCodecVP8 vp8{};
  vp8.denoising_on = true;
  VideoCodecVP9 vp9{};
  vp9.number_of_spatial_layers = 2;
  vp9.automatic_resize_on = true;
  const rtc::scoped_refptr<EncoderSpecificSettings> holders[] = {
      new rtc::RefCountedObject<H264EncoderSpecificSettings>(h264),
      new rtc::RefCountedObject<Vp8EncoderSpecificSettings>(vp8),
      new rtc::RefCountedObject<Vp9EncoderSpecificSettings>(vp9),
  };
  struct Case {
    VideoCodecType type;
    // -1 equals no loop index, so for the generic and I420 types every holder must leave the
    // settings as they were.
    int holder;  // index of the holder that carries the type
  };
  const Case cases[] = {{kVideoCodecH264, 0}, {kVideoCodecVP8, 1}, {kVideoCodecVP9, 2},
                        {kVideoCodecGeneric, -1}, {kVideoCodecI420, -1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      VideoCodecSettings codec;
      codec.codec_type = c.type;
      // A pattern that is not zero makes a write of zeros visible too; over cleared memory,
      // copying a false or 0 field would look like no change.
      memset(&codec.codec_specific, 0xAB, sizeof(codec.codec_specific));
      VideoCodecSettings untouched = codec;
      holders[i]->FillVideoCodec(&codec);
      const bool changed =
          memcmp(&codec.codec_specific, &untouched.codec_specific, sizeof(codec.codec_specific)) != 0;
      EXPECT_EQ(i == c.holder, changed) << "type " << c.type << " holder " << i;
      if (i != c.holder) continue;
      if (c.type == kVideoCodecH264) {
        EXPECT_TRUE(codec.codec_specific.H264.frame_dropping_on);
        EXPECT_EQ(3, codec.codec_specific.H264.numTempLayer);
      } else if (c.type == kVideoCodecVP8) {
        EXPECT_TRUE(codec.codec_specific.VP8.denoising_on);
        // This field was false in the source, so reading false here shows that the 0xAB bytes were
        // overwritten and not just the fields set above.
        EXPECT_FALSE(codec.codec_specific.VP8.frame_dropping_on);
      } else {
        EXPECT_EQ(2, codec.codec_specific.VP9.number_of_spatial_layers);
        EXPECT_TRUE(codec.codec_specific.VP9.automatic_resize_on);
      }
    }
  }
}

// The settings hold their codec-specific part by reference count: a copy points at the same
// object, and a move hands the pointer on and leaves the source null, while the plain bitrate is
// simply copied.
TEST(CallConfigRecordsTest, EncoderSettingsCopiesShareAndMovesHandOn) {
  VideoEncoderSettings settings;
  EXPECT_EQ(0, settings.max_bitrate_bps);
  EXPECT_EQ(nullptr, settings.encoder_specific_settings.get());
  settings.encoder_specific_settings =
      new rtc::RefCountedObject<Vp8EncoderSpecificSettings>(VideoCodecVP8{});
  settings.max_bitrate_bps = 1000000;
  VideoEncoderSettings copy = settings;
  EXPECT_EQ(settings.encoder_specific_settings.get(), copy.encoder_specific_settings.get());
  VideoEncoderSettings moved = std::move(copy);
  EXPECT_EQ(settings.encoder_specific_settings.get(), moved.encoder_specific_settings.get());
  EXPECT_EQ(nullptr, copy.encoder_specific_settings.get());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(1000000, moved.max_bitrate_bps);
}

}  // namespace
}  // namespace webrtc
