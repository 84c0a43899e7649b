#ifndef WEBRTC_PC_SDPTESTDESCRIPTIONS_H_
#define WEBRTC_PC_SDPTESTDESCRIPTIONS_H_

#include <memory>
#include <string>

#include "webrtc/pc/jsepsessiondescription.h"

namespace webrtc {

// The descriptions behind the writer's golden files in test/fixtures/sdp/,
// one per file name.
struct GoldenDescription {
  const char* file;
  std::unique_ptr<JsepSessionDescription> (*make)();
};
extern const GoldenDescription kGoldenDescriptions[];
extern const size_t kGoldenDescriptionCount;

// The text of a file below test/fixtures/sdp/.
std::string ReadSdpFixture(const std::string& name);

}  // namespace webrtc

#endif  // WEBRTC_PC_SDPTESTDESCRIPTIONS_H_
