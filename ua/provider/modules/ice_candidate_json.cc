/*
 * Builds the JSON bodies for one ICE candidate and for the end of gathering. Both functions fill a
 * jtree object and give its root to WriteAndFree, which serializes and frees it, so the value must
 * not be used afterwards.
 */
#include "ua/provider/modules/ice_candidate_json.h"

#include "ua/base/jtree.h"

namespace {

std::string WriteAndFree(JTreeValue* value) {
  std::string text;
  // The text is copied before its buffer is freed. If jtree_write returns null, the body is a lone
  // line feed.
  if (char* written = jtree_write(value)) {
    text = written;
    jtree_free_text(written);
  }
  jtree_free(value);
  return text + "\n";
}

}  // namespace

std::string IceCandidateJson(const std::string& sdp_mid,
                             int sdp_mline_index,
                             const std::string& candidate_line) {
  JTreeValue* value = jtree_new_object();
  JTreeObject* object = jtree_value_object(value);
  jtree_object_set_string(object, "candidate", candidate_line.c_str());
  jtree_object_set_number(object, "sdpMLineIndex", sdp_mline_index);
  jtree_object_set_string(object, "sdpMid", sdp_mid.c_str());
  return WriteAndFree(value);
}

std::string IceGatheringCompleteJson() {
  JTreeValue* value = jtree_new_object();
  jtree_object_set_boolean(jtree_value_object(value), "completed", 1);
  return WriteAndFree(value);
}
