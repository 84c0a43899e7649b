/*
 * Describes media streams by their SSRCs and by the groups that relate them, and searches lists of
 * such streams. A group names its purpose in a semantics string and lists SSRCs whose order
 * matters: for a pair, the primary comes first and the secondary second. AddSecondarySsrc writes
 * that shape and GetSecondarySsrc reads it back. The ToString methods produce text for people and
 * leave out empty string fields.
 */
#include "webrtc/media/base/streamparams.h"

#include <algorithm>
#include <sstream>

namespace cricket {

const char kSimSsrcGroupSemantics[] = "SIM";
const char kFidSsrcGroupSemantics[] = "FID";
const char kFecFrSsrcGroupSemantics[] = "FEC-FR";

namespace {

void WriteSsrcs(const std::vector<uint32_t>& ssrcs, std::ostringstream* os) {
  *os << "ssrcs:[";
  for (size_t i = 0; i < ssrcs.size(); ++i) {
    if (i > 0) *os << ",";
    *os << ssrcs[i];
  }
  *os << "]";
}

}  // namespace

// A group FID of 1 and 2 prints as {semantics:FID;ssrcs:[1,2]}.
std::string SsrcGroup::ToString() const {
  std::ostringstream os;
  os << "{semantics:" << semantics << ";";
  WriteSsrcs(ssrcs, &os);
  os << "}";
  return os.str();
}

bool StreamParams::operator==(const StreamParams& other) const {
  // Vectors compare element by element, so the same SSRCs in another order make the streams
  // unequal.
  return groupid == other.groupid && id == other.id && ssrcs == other.ssrcs &&
         ssrc_groups == other.ssrc_groups && type == other.type &&
         display == other.display && cname == other.cname &&
         sync_label == other.sync_label;
}

bool StreamParams::has_ssrc(uint32_t ssrc) const {
  return std::find(ssrcs.begin(), ssrcs.end(), ssrc) != ssrcs.end();
}

// The first matching group wins. The pointer leads into ssrc_groups, so adding a group can
// invalidate it.
const SsrcGroup* StreamParams::get_ssrc_group(
    const std::string& semantics) const {
  for (const SsrcGroup& group : ssrc_groups) {
    if (group.semantics == semantics) return &group;
  }
  return nullptr;
}

bool StreamParams::AddSecondarySsrc(const std::string& semantics,
                                    uint32_t primary, uint32_t secondary) {
  // The primary must already be listed; otherwise nothing is changed. Adding 2 to primary 1
  // extends ssrcs by 2 and appends the group {1, 2}.
  if (!has_ssrc(primary)) return false;
  ssrcs.push_back(secondary);
  ssrc_groups.emplace_back(semantics, std::vector<uint32_t>{primary, secondary});
  return true;
}

// Appends to `out` without clearing it. A SIM group supplies all its SSRCs; without one, or with
// an empty one, the first SSRC stands alone.
void StreamParams::GetPrimarySsrcs(std::vector<uint32_t>* out) const {
  const SsrcGroup* sim = get_ssrc_group(kSimSsrcGroupSemantics);
  if (sim && !sim->ssrcs.empty()) {
    out->insert(out->end(), sim->ssrcs.begin(), sim->ssrcs.end());
  } else {
    out->push_back(first_ssrc());
  }
}

void StreamParams::GetSecondarySsrcs(
    const std::string& semantics, const std::vector<uint32_t>& primary_ssrcs,
    std::vector<uint32_t>* secondary_ssrcs) const {
  // A primary without a partner is skipped, so the result can be shorter than the input and
  // positions need not correspond.
  for (uint32_t primary : primary_ssrcs) {
    uint32_t secondary = 0;
    if (GetSecondarySsrc(semantics, primary, &secondary))
      secondary_ssrcs->push_back(secondary);
  }
}

bool StreamParams::GetSecondarySsrc(const std::string& semantics,
                                    uint32_t primary,
                                    uint32_t* secondary) const {
  for (const SsrcGroup& group : ssrc_groups) {
    // The size test comes first, as both entry 0 and entry 1 are read. `secondary` is written only
    // on a match.
    if (group.semantics == semantics && group.ssrcs.size() >= 2 &&
        group.ssrcs[0] == primary) {
      *secondary = group.ssrcs[1];
      return true;
    }
  }
  return false;
}

// A stream with id data and SSRC 42 alone prints as {id:data;ssrcs:[42];ssrc_groups:;}.
std::string StreamParams::ToString() const {
  std::ostringstream os;
  os << "{";
  if (!groupid.empty()) os << "groupid:" << groupid << ";";
  if (!id.empty()) os << "id:" << id << ";";
  WriteSsrcs(ssrcs, &os);
  os << ";ssrc_groups:";
  for (size_t i = 0; i < ssrc_groups.size(); ++i) {
    if (i > 0) os << ",";
    os << ssrc_groups[i].ToString();
  }
  os << ";";
  if (!type.empty()) os << "type:" << type << ";";
  if (!display.empty()) os << "display:" << display << ";";
  if (!cname.empty()) os << "cname:" << cname << ";";
  if (!sync_label.empty()) os << "sync_label:" << sync_label;
  os << "}";
  return os.str();
}

const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc) {
  for (const StreamParams& stream : streams) {
    if (stream.has_ssrc(ssrc)) return &stream;
  }
  return nullptr;
}

StreamParams* GetStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc) {
  // Casting const away is valid because the caller passed a list it may modify.
  return const_cast<StreamParams*>(
      GetStreamBySsrc(static_cast<const StreamParamsVec&>(*streams), ssrc));
}

const StreamParams* GetStreamByIds(const StreamParamsVec& streams,
                                   const std::string& groupid,
                                   const std::string& id) {
  for (const StreamParams& stream : streams) {
    if (stream.groupid == groupid && stream.id == id) return &stream;
  }
  return nullptr;
}

StreamParams* GetStreamByIds(StreamParamsVec* streams,
                             const std::string& groupid,
                             const std::string& id) {
  return const_cast<StreamParams*>(GetStreamByIds(
      static_cast<const StreamParamsVec&>(*streams), groupid, id));
}

void RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc) {
  // Every match goes, not just the first, and pointers into the list become invalid.
  streams->erase(std::remove_if(streams->begin(), streams->end(),
                                [ssrc](const StreamParams& stream) {
                                  return stream.has_ssrc(ssrc);
                                }),
                 streams->end());
}

}  // namespace cricket
