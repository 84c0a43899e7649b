// Feeds arbitrary stream bytes to the STUN framing, in reads of varying size.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/p2p/base/asyncstuntcpsocket.h"
#include "webrtc/rtc_base/thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::Thread* thread = rtc::Thread::Current();
  cricket::AsyncStunTCPSocket socket(
      thread->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM), false);
  std::string buffer;
  size_t pos = 0;
  while (pos < size) {
    // The first byte of each step says how many of the next bytes arrive.
    const size_t step = 1 + data[pos] % 64;
    ++pos;
    const size_t take = step < size - pos ? step : size - pos;
    buffer.append(reinterpret_cast<const char*>(data + pos), take);
    pos += take;
    if (buffer.size() > cricket::AsyncStunTCPSocket::kMaxPacketSize)
      buffer.clear();
    size_t len = buffer.size();
    socket.ProcessInput(&buffer[0], &len);
    if (len > buffer.size())
      __builtin_trap();
    buffer.resize(len);
  }
  return 0;
}
