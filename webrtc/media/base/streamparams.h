#ifndef WEBRTC_MEDIA_BASE_STREAMPARAMS_H_
#define WEBRTC_MEDIA_BASE_STREAMPARAMS_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace cricket {

extern const char kSimSsrcGroupSemantics[];
extern const char kFidSsrcGroupSemantics[];
extern const char kFecFrSsrcGroupSemantics[];

// SSRCs that belong together under a semantics ("SIM", "FID", "FEC-FR").
struct SsrcGroup {
  SsrcGroup(const std::string& semantics, const std::vector<uint32_t>& ssrcs)
      : semantics(semantics), ssrcs(ssrcs) {}

  bool operator==(const SsrcGroup& other) const {
    return semantics == other.semantics && ssrcs == other.ssrcs;
  }
  bool operator!=(const SsrcGroup& other) const { return !(*this == other); }
  // "{semantics:<semantics>;ssrcs:[1,2]}".
  std::string ToString() const;

  std::string semantics;
  std::vector<uint32_t> ssrcs;
};

// One media source of a content: its track, SSRCs and their groups.
struct StreamParams {
  bool operator==(const StreamParams& other) const;
  bool operator!=(const StreamParams& other) const {
    return !(*this == other);
  }

  // The first SSRC, 0 when there is none.
  uint32_t first_ssrc() const { return ssrcs.empty() ? 0 : ssrcs.front(); }
  bool has_ssrc(uint32_t ssrc) const;
  void add_ssrc(uint32_t ssrc) { ssrcs.push_back(ssrc); }
  const SsrcGroup* get_ssrc_group(const std::string& semantics) const;

  // False, nothing changed, when |primary| is not among the SSRCs; else
  // appends |secondary| and the group (semantics, [primary, secondary]).
  bool AddSecondarySsrc(const std::string& semantics, uint32_t primary,
                        uint32_t secondary);
  // The SSRCs of the "SIM" group, else the first SSRC.
  void GetPrimarySsrcs(std::vector<uint32_t>* ssrcs) const;
  // The partner under |semantics| ("FID") of each primary that has one.
  void GetSecondarySsrcs(const std::string& semantics,
                         const std::vector<uint32_t>& primary_ssrcs,
                         std::vector<uint32_t>* secondary_ssrcs) const;
  // The partner of |primary| in the first such group; false when none.
  bool GetSecondarySsrc(const std::string& semantics, uint32_t primary,
                        uint32_t* secondary) const;
  std::string ToString() const;

  std::string groupid;
  std::string id;  // the track id
  std::vector<uint32_t> ssrcs;
  std::vector<SsrcGroup> ssrc_groups;
  std::string type;
  std::string display;
  std::string cname;
  std::string sync_label;  // the stream label
};

using StreamParamsVec = std::vector<StreamParams>;

// The first stream holding |ssrc| among its SSRCs, or null.
const StreamParams* GetStreamBySsrc(const StreamParamsVec& streams,
                                    uint32_t ssrc);
StreamParams* GetStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc);
// The first stream with exactly this group id and id, or null.
const StreamParams* GetStreamByIds(const StreamParamsVec& streams,
                                   const std::string& groupid,
                                   const std::string& id);
StreamParams* GetStreamByIds(StreamParamsVec* streams,
                             const std::string& groupid,
                             const std::string& id);
// Removes every stream holding |ssrc|; the others keep their order.
void RemoveStreamBySsrc(StreamParamsVec* streams, uint32_t ssrc);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_STREAMPARAMS_H_
