/*
 * Finds and removes entries of a stream list by linear scan, so the first match wins and an empty
 * list simply gives null or stays as it is.
 */
#include "webrtc/media/base/streamlookups.h"

#include <algorithm>

namespace cricket {

const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc) {
  for (const StreamParams& stream : streams) {
    if (stream.has_ssrc(ssrc))
      return &stream;
  }
  return nullptr;
}

const StreamParams* GetStreamByIds(const StreamParamsVec& streams,
                                   const std::string& groupid,
                                   const std::string& id) {
  for (const StreamParams& stream : streams) {
    if (stream.groupid == groupid && stream.id == id)
      return &stream;
  }
  return nullptr;
}

void RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc) {
  // remove_if moves the kept entries forward and erase cuts off the rest, so pointers from earlier
  // lookups must not be used afterwards.
  streams->erase(std::remove_if(streams->begin(), streams->end(),
                                [ssrc](const StreamParams& stream) {
                                  return stream.has_ssrc(ssrc);
                                }),
                 streams->end());
}

}  // namespace cricket
