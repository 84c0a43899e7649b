#ifndef WEBRTC_API_MEDIACONSTRAINTS_FAKECONSTRAINTS_H_
#define WEBRTC_API_MEDIACONSTRAINTS_FAKECONSTRAINTS_H_

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"

namespace webrtc {

// Constraints whose two lists a test fills directly.
class FakeConstraints : public MediaConstraintsInterface {
 public:
  const Constraints& GetMandatory() const override { return mandatory; }
  const Constraints& GetOptional() const override { return optional; }

  Constraints mandatory;
  Constraints optional;
};

}  // namespace webrtc

#endif  // WEBRTC_API_MEDIACONSTRAINTS_FAKECONSTRAINTS_H_
