// Sends arbitrary frames through the video sender: codec, frame type,
// sizes, fragmentations, video headers, packet size and the FEC paths all
// come from the input; every packet goes to a recording transport and must
// parse and fit the packet size.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "test/support/fuzz_reader.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

using webrtc::RTPVideoHeader;

constexpr webrtc::RtpVideoCodecTypes kTypes[] = {webrtc::kRtpVideoGeneric, webrtc::kRtpVideoVp8,
                                                 webrtc::kRtpVideoVp9, webrtc::kRtpVideoH264};
constexpr size_t kMaxFrame = 20000;

// Reads the input in a fixed order, so reordering these lines changes what an existing input
// means. The first byte feeds several fields, which ties their values together.
RTPVideoHeader HeaderFrom(kiv_test::FuzzReader* in, webrtc::RtpVideoCodecTypes type) {
  RTPVideoHeader header;
  header.codec = type;
  const uint8_t flags = in->Byte();
  // The two low bits give 0, 90, 180 or 270 degrees.
  header.rotation = 90 * (flags & 3);
  header.content_type = (flags >> 2) & 1;
  header.video_timing.is_timing_frame = flags & 8;
  header.h264.packetization_mode =
      (flags & 16) ? webrtc::H264PacketizationMode::SingleNalUnit : webrtc::H264PacketizationMode::NonInterleaved;
  // Masking before subtracting keeps the result in -1 to 32766; the fields below reach -1 in the
  // same way, temporal_id spanning -1 to 6.
  header.h264.picture_id = static_cast<int16_t>(in->Word() & 0x7FFF) - 1;
  header.h264.temporal_id = static_cast<int16_t>(in->Byte() % 8) - 1;
  header.h264.ref_picture_delta = static_cast<int16_t>(in->Byte() % 20) - 1;
  header.h264.simulcast_stream = in->Byte() & 3;
  // A byte such as 9 (9 % 5 == 4) selects no temporal layer; otherwise the layer reuses the
  // rotation bits, so layer 3 comes with 270 degrees.
  header.vp8.temporalIdx = in->Byte() % 5 == 4 ? webrtc::kNoTemporalIdx : flags & 3;
  header.vp9.temporal_idx = header.vp8.temporalIdx;
  return header;
}

}  // namespace

// One setup byte switches the optional features, then the sender is configured once and the
// remaining input is spent on frames. The clock, FlexFEC sender, factory and transport are
// declared before the RTP sender, which holds pointers to them, so they are destroyed after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::FuzzReader in(data, size);
  webrtc::SimulatedClock clock(1000000);
  const uint8_t setup = in.Byte();
  std::unique_ptr<webrtc::FlexfecSender> flexfec;
  if (setup & 1) flexfec.reset(new webrtc::FlexfecSender(110, 0xF1E0, 0x1234, {}, {}, nullptr, &clock));
  const bool adapt_nack_rs = setup & 2;
  // Both lambdas capture locals by reference, which works because those locals live until the
  // function returns.
  webrtc::RTPSenderVideoImplFactory factory(flexfec.get(), {[&] { return bool(setup & 4); }, [&] { return adapt_nack_rs; }});
  webrtc::test::RecordingTransport transport;
  webrtc::RTPSender::Config config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.video_sender_factory = &factory;
  webrtc::RTPSender sender(config);
  sender.SetSSRC(0x1234);
  // Ranges from 1 to 1500, so limits too small for a header are tried as well.
  const size_t max_packet_size = 1 + in.Word() % 1500;
  sender.SetMaxRtpPacketSize(max_packet_size);
  if (setup & 8) sender.SetRtxStatus(webrtc::RTPSender::kRtxRetransmitted);
  // Types 1 to 7 get ids 2 to 8, which keeps them clear of id 12 used below.
  for (int id = 1; id <= 7; ++id) {
    if (in.Byte() & 1) sender.RegisterRtpHeaderExtension(static_cast<webrtc::RTPExtensionType>(id), id + 1);
  }
  sender.RegisterRtpHeaderExtension(webrtc::kRtpExtensionPictureId, 12);
  webrtc::RTPSenderVideo* video = sender.video_sender();
  RTC_CHECK(video);
  // Bit 32 matters only when bit 16 is set: it picks ULPFEC type 100 over -1. With bit 64 also
  // set, RS-FEC is configured afterwards with the same RED type, 101.
  if (setup & 16) video->SetUlpfecConfig(101, (setup & 32) ? 100 : -1);
  if (setup & 64) video->SetRsfecConfig(101, 102);
  webrtc::FecProtectionParams params;
  params.fec_rate = in.Byte();
  params.max_fec_frames = 1 + in.Byte() % 3;
  params.fec_mask_type = (in.Byte() & 1) ? webrtc::kFecMaskBursty : webrtc::kFecMaskRandom;
  video->SetFecParameters(params, params);
  webrtc::NetworkParameters network;
  network.congestion_loss = in.Byte();
  network.bitrate_bps = in.Word() * 100u;
  video->OnChangedNetworkParameters(network);

  // Every pass reads at least one byte, so the input runs out and the loop ends.
  while (!in.empty()) {
    const webrtc::RtpVideoCodecTypes type = kTypes[in.Byte() % 4];
    const int frame_type = (in.Byte() & 1) ? 3 : 4;
    const size_t frame_size = in.Word() % kMaxFrame;
    std::vector<uint8_t> frame(frame_size);
    for (uint8_t& b : frame) b = in.Byte();
    webrtc::RTPFragmentationHeader fragmentation;
    const size_t fragments = 1 + in.Byte() % 8;
    fragmentation.VerifyAndAllocateFragmentationHeader(fragments);
    for (size_t i = 0; i < fragments; ++i) {
      // Offset and length are drawn independently, each up to frame_size + 1, so fragments may
      // overlap or run past the frame: with 100 bytes, offset 90 and length 101 is possible.
      fragmentation.fragmentation_offset[i] = frame_size == 0 ? 0 : in.Word() % (frame_size + 2);
      fragmentation.fragmentation_length[i] = in.Word() % (frame_size + 2);
    }
    const RTPVideoHeader header = HeaderFrom(&in, type);
    const bool with_header = in.Byte() != 0;
    // The result is ignored because a frame that is not sent is a valid outcome. The RTP timestamp
    // stays at 3000 while the capture time moves on by 33 ms per frame.
    video->SendVideo(type, frame_type, 96, 3000, clock.TimeInMilliseconds(), frame.data(), frame.size(),
                     &fragmentation, with_header ? &header : nullptr);
    clock.AdvanceTimeMilliseconds(33);
  }
  // The size limit never changes after setup, so one check at the end covers the packets of all
  // frames.
  for (const webrtc::rtp::Packet& packet : transport.packets) RTC_CHECK_LE(packet.Size(), max_packet_size);
  video->VideoBitrateSent();
  video->FecOverheadRate();
  return 0;
}
