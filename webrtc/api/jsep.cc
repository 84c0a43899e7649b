/*
 * Defines the texts that name the three session description types.
 */
#include "webrtc/api/jsep.h"

namespace webrtc {

const char SessionDescriptionInterface::kOffer[] = "offer";
const char SessionDescriptionInterface::kPrAnswer[] = "pranswer";
const char SessionDescriptionInterface::kAnswer[] = "answer";

}  // namespace webrtc
