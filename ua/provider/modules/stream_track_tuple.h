#ifndef UA_PROVIDER_MODULES_STREAM_TRACK_TUPLE_H_
#define UA_PROVIDER_MODULES_STREAM_TRACK_TUPLE_H_

#include <string>

// Names one track of one call: the call whose PC client carries it, the media
// stream label and the track label.
struct StreamTrackTuple {
  std::string call_id;
  std::string stream_label;
  std::string track_label;
};

// "{call_id:<id>, stream_label:<label>, track_label:<label>}", for log lines.
std::string StreamTrackTupleToString(const StreamTrackTuple& tuple);

#endif  // UA_PROVIDER_MODULES_STREAM_TRACK_TUPLE_H_
