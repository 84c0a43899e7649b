// Drives a video media channel over a recording call with any sequence of
// operations: each input byte picks one (send or receive parameters from
// a small codec table, adding or removing streams, sinks, RTP packets of
// a few SSRCs and payload types, some replayed). Checks what must hold for
// any input: at most one default receive stream, and a replayed packet
// opens none.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/media/engine/fake_video_call_for_test.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/media/engine/webrtcvideoengine.h"

namespace {

class CountingSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame&) override {}
};

cricket::VideoCodec Rtx(int id, int apt) {
  cricket::VideoCodec rtx(id, "rtx");
  rtx.SetParam("apt", std::to_string(apt));
  return rtx;
}

std::vector<cricket::VideoCodec> Codecs(uint8_t pick) {
  std::vector<cricket::VideoCodec> codecs{cricket::VideoCodec(96 + (pick & 1), "H264")};
  if (pick & 2) codecs.push_back(Rtx(98, codecs[0].id));
  if (pick & 4) codecs.push_back(cricket::VideoCodec(100, "red"));
  if (pick & 8) codecs.push_back(cricket::VideoCodec(101, "ulpfec"));
  if (pick & 16) codecs.push_back(cricket::VideoCodec(102, "rsfec"));
  if (pick & 32) std::swap(codecs.front(), codecs.back());
  return codecs;
}

cricket::StreamParams Stream(uint8_t pick) {
  cricket::StreamParams sp;
  const uint32_t ssrc = 1 + (pick & 7);
  sp.ssrcs.push_back(ssrc);
  if (pick & 8) sp.AddSecondarySsrc("FID", ssrc, ssrc + 100);
  if (pick & 16) sp.id = "quorix_video_camera_small";
  return sp;
}

size_t DefaultStreams(const cricket::WebRtcVideoChannel& channel) {
  size_t count = 0;
  for (uint32_t ssrc = 1; ssrc <= 8; ++ssrc) {
    const cricket::WebRtcVideoReceiveStream* stream = channel.receive_stream(ssrc);
    if (stream && stream->IsDefaultStream()) ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cricket::FakeVideoCall call;
  cricket::WebRtcVideoChannel channel(&call, cricket::MediaConfig(), cricket::VideoOptions(),
                                      cricket::GetSupportedVideoCodecs(nullptr));
  CountingSink sink;
  for (size_t pos = 0; pos + 1 < size; pos += 2) {
    const uint8_t op = data[pos];
    const uint8_t arg = data[pos + 1];
    switch (op % 10) {
      case 0: {
        cricket::VideoSendParameters params;
        params.codecs = Codecs(arg);
        params.max_bandwidth_bps = (arg & 64) ? 0 : -1;
        channel.SetSendParameters(params);
        break;
      }
      case 1: {
        cricket::VideoRecvParameters params;
        params.codecs = Codecs(arg);
        channel.SetRecvParameters(params);
        break;
      }
      case 2: channel.AddSendStream(Stream(arg)); break;
      case 3: channel.RemoveSendStream(1 + (arg & 7)); break;
      case 4: channel.AddRecvStream(Stream(arg)); break;
      case 5: channel.RemoveRecvStream(arg & 7); break;
      case 6: channel.SetSink(arg & 3, (arg & 4) ? &sink : nullptr); break;
      case 7: channel.SetSend(arg & 1); break;
      default: {
        // An RTP packet: SSRC 1-8, payload type 96-103, length 8-27.
        std::vector<uint8_t> bytes(8 + (arg & 15) + ((op >> 4) & 4), 0);
        bytes[0] = 0x80;
        bytes[1] = 96 + (arg >> 5);
        if (bytes.size() >= 12) bytes[11] = 1 + ((op >> 4) & 7);
        const bool replay = op & 0x80;
        const size_t streams_before = call.receive_streams.size();
        rtc::CopyOnWriteBuffer packet(bytes.data(), bytes.size());
        channel.OnPacketReceived(&packet, rtc::PacketTime(), replay);
        if (replay && call.receive_streams.size() != streams_before) abort();
      }
    }
    if (DefaultStreams(channel) > 1) abort();
  }
  return 0;
}
