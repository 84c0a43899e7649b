/*
 * Gives the two track kind strings declared in the header their storage.
 */
#include "webrtc/api/mediastreaminterface.h"

namespace webrtc {

const char MediaStreamTrackInterface::kAudioKind[] = "audio";
const char MediaStreamTrackInterface::kVideoKind[] = "video";

}  // namespace webrtc
