#ifndef WEBRTC_P2P_BASE_CONTENTDESCRIPTION_H_
#define WEBRTC_P2P_BASE_CONTENTDESCRIPTION_H_

#include <memory>

namespace cricket {

// The description of one content that a session description owns; the
// media layer derives its media descriptions from it.
class ContentDescription {
 public:
  virtual ~ContentDescription() = default;
  // A new description of the same form with every field copied.
  virtual std::unique_ptr<ContentDescription> Copy() const = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_CONTENTDESCRIPTION_H_
