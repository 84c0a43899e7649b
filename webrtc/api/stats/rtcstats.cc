/*
 * Implements comparison, text form and copying for statistics members. Equals and CopyMembersFrom
 * look at a member's kind code before casting it to its concrete RTCStatsMember type. Copying
 * pairs the two objects' ListMembers results by position, so both must list the same members in
 * the same order.
 */
#include "webrtc/api/stats/rtcstats.h"

#include <sstream>

namespace webrtc {
namespace {

// A non-template overload is preferred on an exact match, so a bool becomes a word and not 1 or 0.
std::string ToText(bool value) { return value ? "true" : "false"; }
std::string ToText(const std::string& value) { return value; }

template <typename T>
std::string ToText(const T& value) {
  // The default stream form: six significant digits for doubles, exponent
  // form for very large or small magnitudes.
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string ToText(const std::vector<std::string>& values) {
  if (values.empty())
    return "{}";
  std::string text = "{ ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += "\"" + values[i] + "\"";
  }
  return text + " }";
}

// The assignment passes the bare value, so it runs the member's operator=(T), which also marks the
// target as defined.
template <typename T>
void CopyValue(const RTCStatsMemberInterface& from,
               const RTCStatsMemberInterface* to) {
  const auto& source = from.cast_to<RTCStatsMember<T>>();
  // The members belong to the object being filled, which is not const.
  auto* target = const_cast<RTCStatsMember<T>*>(
      &to->cast_to<RTCStatsMember<T>>());
  *target = *source;
}

}  // namespace

template <typename T>
bool RTCStatsMember<T>::Equals(const RTCStatsMemberInterface& other) const {
  // This test must come first, because the cast below is valid only for a member of the same kind.
  if (other.value_type() != kType)
    return false;
  const auto& same_kind = static_cast<const RTCStatsMember<T>&>(other);
  // Values count only when both sides are defined: an undefined number and a defined 0 differ
  // although both hold zero.
  if (!is_defined_ || !same_kind.is_defined_)
    return is_defined_ == same_kind.is_defined_;
  return value_ == same_kind.value_;
}

template <typename T>
std::string RTCStatsMember<T>::ValueToText() const {
  return ToText(value_);
}

// Equals and ValueToText have their bodies in this file, so a further value type needs an
// instantiation here besides its kind code and extern line in the header.
template class RTCStatsMember<bool>;
template class RTCStatsMember<int32_t>;
template class RTCStatsMember<uint32_t>;
template class RTCStatsMember<uint64_t>;
template class RTCStatsMember<double>;
template class RTCStatsMember<std::string>;
template class RTCStatsMember<std::vector<std::string>>;

std::vector<const RTCStatsMemberInterface*> RTCStats::ListMembers(
    size_t extra_capacity) const {
  std::vector<const RTCStatsMemberInterface*> members;
  members.reserve(extra_capacity);
  return members;
}

void RTCStats::CopyMembersFrom(const RTCStats& original) {
  const auto from = original.ListMembers(0);
  const auto to = ListMembers(0);
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    // Undefined members are skipped, not cleared in the target, so the result matches the original
    // only if the target has no extra defined members, as with a newly built copy.
    if (!from[i]->is_defined())
      continue;
    switch (from[i]->value_type()) {
      case RTCStatsMemberInterface::kBool:
        CopyValue<bool>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kInt32:
        CopyValue<int32_t>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kUint32:
        CopyValue<uint32_t>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kUint64:
        CopyValue<uint64_t>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kDouble:
        CopyValue<double>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kString:
        CopyValue<std::string>(*from[i], to[i]);
        break;
      case RTCStatsMemberInterface::kSequenceString:
        CopyValue<std::vector<std::string>>(*from[i], to[i]);
        break;
    }
  }
}

}  // namespace webrtc
