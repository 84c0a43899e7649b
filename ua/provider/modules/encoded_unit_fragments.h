#ifndef UA_PROVIDER_MODULES_ENCODED_UNIT_FRAGMENTS_H_
#define UA_PROVIDER_MODULES_ENCODED_UNIT_FRAGMENTS_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"

// The RTP fragments of an H.264 access unit that an application encoder
// hands back: one per NAL unit, at the unit's payload (after its start code
// of three or four bytes) and of its payload size, time difference and
// payload type 0. False, with `fragments` untouched, when the bytes hold no
// start code.
bool EncodedUnitFragments(const uint8_t* data, size_t size,
                          webrtc::RTPFragmentationHeader* fragments);

#endif  // UA_PROVIDER_MODULES_ENCODED_UNIT_FRAGMENTS_H_
