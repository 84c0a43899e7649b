/*
 * Joins the three names into one braced text, without escaping their content.
 */
#include "ua/provider/modules/stream_track_tuple.h"

std::string StreamTrackTupleToString(const StreamTrackTuple& tuple) {
  return "{call_id:" + tuple.call_id + ", stream_label:" + tuple.stream_label +
         ", track_label:" + tuple.track_label + "}";
}
