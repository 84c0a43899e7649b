#ifndef UA_PROVIDER_MODULES_MEDIA_CONSTRAINTS_H_
#define UA_PROVIDER_MODULES_MEDIA_CONSTRAINTS_H_

#include <string>

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"

// The PC client's constraints: mandatory and optional (key, value) texts,
// built on the stack of the operation that hands them over.
class MediaConstraints : public webrtc::MediaConstraintsInterface {
 public:
  MediaConstraints() = default;
  ~MediaConstraints() override = default;

  const Constraints& GetMandatory() const override { return mandatory_; }
  const Constraints& GetOptional() const override { return optional_; }

  // "true" or "false".
  void AddMandatory(const std::string& key, bool value) {
    mandatory_.emplace_back(key, value ? "true" : "false");
  }
  // In decimal.
  void AddMandatory(const std::string& key, int value) {
    mandatory_.emplace_back(key, std::to_string(value));
  }
  void AddOptional(const std::string& key, const std::string& value) {
    optional_.emplace_back(key, value);
  }

 private:
  Constraints mandatory_;
  Constraints optional_;
};

#endif  // UA_PROVIDER_MODULES_MEDIA_CONSTRAINTS_H_
