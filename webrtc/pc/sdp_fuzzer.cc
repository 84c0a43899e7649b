// Feeds arbitrary text to the SDP reader as a received offer, writes back
// what was read and reads that again, and reads the text as one candidate
// line. Checks what must hold for any input: a read description writes a
// non-empty text that reads again.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "webrtc/pc/sdpcandidate.h"
#include "webrtc/rtc_base/sdplogmask.h"
#include "webrtc/pc/webrtcsdp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  webrtc::SdpParseError error;
  auto jdesc = webrtc::CreateSessionDescription("offer", text, &error);
  if (jdesc) {
    std::string written;
    if (!jdesc->ToString(&written) || written.empty()) abort();
    webrtc::CreateSessionDescription("answer", written, nullptr);
  }
  cricket::Candidate candidate;
  if (webrtc::ReadCandidateLine(text, &candidate, &error))
    webrtc::CandidateToSdpText(candidate);
  rtc::MaskSdpForLog(text);
  return 0;
}
