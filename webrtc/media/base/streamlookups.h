#ifndef WEBRTC_MEDIA_BASE_STREAMLOOKUPS_H_
#define WEBRTC_MEDIA_BASE_STREAMLOOKUPS_H_

#include <stdint.h>

#include <string>

#include "webrtc/media/base/streamparams.h"

namespace cricket {

// The one matching rule of every stream list: by SSRC any SSRC of an entry
// counts; by identity group id and id must both be equal, byte for byte.
// The finders give the first match in list order (valid until the list
// changes), or null.
const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc);
const StreamParams* GetStreamByIds(const StreamParamsVec& streams,
                                   const std::string& groupid,
                                   const std::string& id);
// Removes every entry holding |ssrc|; the others keep their order.
void RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_STREAMLOOKUPS_H_
