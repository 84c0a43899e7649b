// Drives a probe requester with arbitrary datagrams, sends and clock steps:
// answer intake must take any bytes (truncated attributes, odd lengths,
// either address family, ids of real requests) and the calculation any mix
// of times and counts, without undefined behaviour, and keep its figures in
// range.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "test/support/fuzz_reader.h"
#include "ua/api/server_prober/recording_packet_socket.h"
#include "ua/api/server_prober/turn_requester.h"
#include "webrtc/rtc_base/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv_test::FuzzReader in(data, size);
  rtc::ScopedFakeClock clock(1000000000000LL);
  RecordingPacketSocket socket;
  TurnRequester requester(&socket, rtc::SocketAddress("10.0.0.1", 3478), in.Byte() & 1);
  const rtc::SocketAddress from("10.0.0.1", 3478);
  while (!in.empty()) {
    switch (in.Byte() % 5) {
      case 0: {
        socket.fail_sends = in.Byte() & 1;
        const int count = in.Byte() % 16;
        for (int i = 0; i < count; ++i) requester.SendProbeRound();
        break;
      }
      case 1:
        clock.AdvanceTimeMillis(in.Word());
        break;
      case 2: {
        // A datagram of the next bytes; it may carry the id of a request.
        const size_t length = in.Word() % 600;
        std::string datagram;
        for (size_t i = 0; i < length; ++i) datagram.push_back(static_cast<char>(in.Byte()));
        if (!socket.sent.empty() && datagram.size() >= 20 && (in.Byte() & 1)) {
          const std::string& request = socket.sent[in.Word() % socket.sent.size()].bytes;
          datagram.replace(8, 12, request, 8, 12);
        }
        socket.Deliver(datagram, from);
        break;
      }
      case 3: {
        TurnProbeFigures figures;
        requester.Calculate(&figures);
        if (figures.quality < 0 || figures.quality > 6 || figures.loss < 0 || figures.loss > 1 ||
            figures.rtt_ms < 0 || figures.bandwidth_bps < 0)
          abort();
        break;
      }
      case 4: {
        const int rtt = in.Value<int>();
        const int bandwidth = in.Value<int>();
        const float loss = in.Value<float>();
        const int quality = TurnProbeQuality(rtt, bandwidth, loss, in.Value<int>() & 0xffff,
                                             in.Value<int>() & 0xffff);
        if (quality < 0 || quality > 5) abort();
        break;
      }
    }
    if (socket.sent.size() > 4096) socket.sent.clear();
  }
  return 0;
}
