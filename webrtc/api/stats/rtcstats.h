#ifndef WEBRTC_API_STATS_RTCSTATS_H_
#define WEBRTC_API_STATS_RTCSTATS_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace webrtc {

// One named member of a statistics object: a value of one fixed kind and
// whether it has been given one ("defined"). Once defined it stays defined.
class RTCStatsMemberInterface {
 public:
  // The kind codes that consumers see; 3 and 7 to 12 are unused.
  enum Type {
    kBool = 0,
    kInt32 = 1,
    kUint32 = 2,
    kUint64 = 4,
    kDouble = 5,
    kString = 6,
    kSequenceString = 13,
  };

  RTCStatsMemberInterface(const RTCStatsMemberInterface&) = delete;
  RTCStatsMemberInterface& operator=(const RTCStatsMemberInterface&) = delete;
  virtual ~RTCStatsMemberInterface() = default;

  const char* name() const { return name_; }
  bool is_defined() const { return is_defined_; }

  virtual Type value_type() const = 0;
  virtual bool is_sequence() const = 0;
  virtual bool is_string() const = 0;
  // Members of different kinds are never equal; two undefined members of one
  // kind are; an undefined and a defined one are not.
  virtual bool Equals(const RTCStatsMemberInterface& other) const = 0;
  // The value as text, defined or not (an undefined member shows its zero).
  virtual std::string ValueToText() const = 0;

  // The member as its concrete type; the caller knows the kind.
  template <typename T>
  const T& cast_to() const {
    return static_cast<const T&>(*this);
  }

 protected:
  RTCStatsMemberInterface(const char* name, bool is_defined)
      : name_(name), is_defined_(is_defined) {}

  const char* const name_;
  bool is_defined_;
};

// The kind code of each value type a member may hold.
template <typename T>
struct RTCStatsMemberKind;
#define RTC_STATS_MEMBER_KIND(T, code)                            \
  template <>                                                     \
  struct RTCStatsMemberKind<T> {                                  \
    static constexpr RTCStatsMemberInterface::Type value =        \
        RTCStatsMemberInterface::code;                            \
  }
RTC_STATS_MEMBER_KIND(bool, kBool);
RTC_STATS_MEMBER_KIND(int32_t, kInt32);
RTC_STATS_MEMBER_KIND(uint32_t, kUint32);
RTC_STATS_MEMBER_KIND(uint64_t, kUint64);
RTC_STATS_MEMBER_KIND(double, kDouble);
RTC_STATS_MEMBER_KIND(std::string, kString);
RTC_STATS_MEMBER_KIND(std::vector<std::string>, kSequenceString);
#undef RTC_STATS_MEMBER_KIND

// A member holding a T, one of the value types above.
template <typename T>
class RTCStatsMember : public RTCStatsMemberInterface {
 public:
  static constexpr Type kType = RTCStatsMemberKind<T>::value;

  explicit RTCStatsMember(const char* name)
      : RTCStatsMemberInterface(name, false), value_() {}
  RTCStatsMember(const char* name, T value)
      : RTCStatsMemberInterface(name, true), value_(std::move(value)) {}

  Type value_type() const override { return kType; }
  bool is_sequence() const override { return kType == kSequenceString; }
  bool is_string() const override { return kType == kString; }
  bool Equals(const RTCStatsMemberInterface& other) const override;
  std::string ValueToText() const override;

  // Stores the value and defines the member.
  RTCStatsMember<T>& operator=(T value) {
    value_ = std::move(value);
    is_defined_ = true;
    return *this;
  }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  // Defines the member (with the zero value when it had none) for in-place
  // changes such as adding to a sum or appending to a sequence.
  T& Mutable() {
    is_defined_ = true;
    return value_;
  }

 private:
  T value_;
};

extern template class RTCStatsMember<bool>;
extern template class RTCStatsMember<int32_t>;
extern template class RTCStatsMember<uint32_t>;
extern template class RTCStatsMember<uint64_t>;
extern template class RTCStatsMember<double>;
extern template class RTCStatsMember<std::string>;
extern template class RTCStatsMember<std::vector<std::string>>;

// Base of every statistics object: an id, a time stamp and the fixed,
// ordered members of its concrete type.
class RTCStats {
 public:
  RTCStats(std::string id, int64_t timestamp_us)
      : id_(std::move(id)), timestamp_us_(timestamp_us) {}
  RTCStats(const RTCStats&) = delete;
  RTCStats& operator=(const RTCStats&) = delete;
  virtual ~RTCStats() = default;

  const std::string& id() const { return id_; }
  int64_t timestamp_us() const { return timestamp_us_; }

  // A new, separately owned object of the same concrete type with the same
  // id, time stamp, defined flags and values.
  virtual std::unique_ptr<RTCStats> Copy() const = 0;
  // The constant type text, such as "inbound-rtp".
  virtual const char* type_name() const = 0;
  // The members in declaration order, inherited ones first; the list has room
  // for |extra_capacity| more entries.
  virtual std::vector<const RTCStatsMemberInterface*> ListMembers(
      size_t extra_capacity) const;

  // The object as its concrete type; the caller knows the type.
  template <typename T>
  const T& cast_to() const {
    return static_cast<const T&>(*this);
  }

 protected:
  // Gives every member the defined flag and value of the same member of
  // |original|, an object of this object's concrete type.
  void CopyMembersFrom(const RTCStats& original);

 private:
  const std::string id_;
  const int64_t timestamp_us_;
};

}  // namespace webrtc

#endif  // WEBRTC_API_STATS_RTCSTATS_H_
