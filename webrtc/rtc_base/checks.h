#ifndef WEBRTC_RTC_BASE_CHECKS_H_
#define WEBRTC_RTC_BASE_CHECKS_H_

// Fatal checks guard invariants. A failed check writes a report to standard
// error and aborts the process; it never returns and never throws:
//
//   #
//   # Fatal error in <file>, line <line>
//   # last system error: <errno>
//   # Check failed: <condition or comparison>
//   # <text streamed by the call site>
//   #
//   ==== C stack trace ===============================
//   ...
//
//   RTC_CHECK(cond) << "why";       condition check, always on
//   RTC_CHECK_EQ(a, b) << "why";    also _NE, _LT, _LE, _GT, _GE; prints both
//                                   values as "a == b (1 vs. 2)"
//   RTC_FATAL() << "unreachable";   unconditional stop
//   RTC_DCHECK(cond), RTC_DCHECK_EQ(a, b) ...
//                                   only in debug builds (or with
//                                   RTC_DCHECK_ALWAYS_ON); otherwise the
//                                   arguments are compiled but not evaluated
//   RTC_NOTREACHED();               a debug-only RTC_DCHECK(false)
//
// Comparisons of integers of mixed signedness compare the mathematical values
// (-1 is less than 0u), so the checks never need casts at the call site.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#if !defined(NDEBUG) || defined(RTC_DCHECK_ALWAYS_ON)
#define RTC_DCHECK_IS_ON 1
#else
#define RTC_DCHECK_IS_ON 0
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Entry for plain-text callers: reports `msg` as a fatal error and aborts.
[[noreturn]] void rtc_FatalMessage(const char* file, int line, const char* msg);
#ifdef __cplusplus
}  // extern "C"
#endif

namespace rtc {

// Collects one fatal report; its destructor prints it with a stack trace and
// aborts the process.
class FatalMessage {
 public:
  FatalMessage(const char* file, int line);
  // Takes ownership of `result`, the text made by MakeCheckOpString.
  FatalMessage(const char* file, int line, std::string* result);
  FatalMessage(const FatalMessage&) = delete;
  FatalMessage& operator=(const FatalMessage&) = delete;
  [[noreturn]] ~FatalMessage();

  std::ostream& stream() { return stream_; }

 private:
  void Init(const char* file, int line);

  std::ostringstream stream_;
};

// Lets the check macros discard the stream expression in a `?:` branch.
class FatalMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

namespace check_internal {

template <typename T, typename = void>
struct IsStreamable : std::false_type {};
template <typename T>
struct IsStreamable<T, std::void_t<decltype(std::declval<std::ostream&>()
                                            << std::declval<const T&>())>>
    : std::true_type {};

template <typename T>
void PrintValue(std::ostream& os, const T& value) {
  if constexpr (std::is_same_v<T, signed char> ||
                std::is_same_v<T, unsigned char>) {
    os << static_cast<int>(value);
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (IsStreamable<T>::value) {
    os << value;
  } else {
    os << "<unprintable value>";
  }
}

template <typename T>
constexpr bool kIsPlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// a < b and a == b on the mathematical values when both are integers.
template <typename T1, typename T2>
constexpr bool Less(const T1& a, const T2& b) {
  if constexpr (kIsPlainInteger<T1> && kIsPlainInteger<T2> &&
                std::is_signed_v<T1> && !std::is_signed_v<T2>) {
    return a < 0 || static_cast<std::make_unsigned_t<T1>>(a) < b;
  } else if constexpr (kIsPlainInteger<T1> && kIsPlainInteger<T2> &&
                       !std::is_signed_v<T1> && std::is_signed_v<T2>) {
    return b >= 0 && a < static_cast<std::make_unsigned_t<T2>>(b);
  } else {
    return a < b;
  }
}
template <typename T1, typename T2>
constexpr bool Equal(const T1& a, const T2& b) {
  if constexpr (kIsPlainInteger<T1> && kIsPlainInteger<T2> &&
                std::is_signed_v<T1> != std::is_signed_v<T2>) {
    return !Less(a, b) && !Less(b, a);
  } else {
    return a == b;
  }
}

template <typename T1, typename T2>
constexpr bool EQ(const T1& a, const T2& b) { return Equal(a, b); }
template <typename T1, typename T2>
constexpr bool NE(const T1& a, const T2& b) { return !Equal(a, b); }
template <typename T1, typename T2>
constexpr bool LT(const T1& a, const T2& b) { return Less(a, b); }
template <typename T1, typename T2>
constexpr bool LE(const T1& a, const T2& b) { return !Less(b, a); }
template <typename T1, typename T2>
constexpr bool GT(const T1& a, const T2& b) { return Less(b, a); }
template <typename T1, typename T2>
constexpr bool GE(const T1& a, const T2& b) { return !Less(a, b); }

}  // namespace check_internal

// Returns "<names> (<v1> vs. <v2>)" on the heap; the caller owns it.
template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (";
  check_internal::PrintValue(ss, v1);
  ss << " vs. ";
  check_internal::PrintValue(ss, v2);
  ss << ")";
  return new std::string(ss.str());
}

#define RTC_DEFINE_CHECK_OP_IMPL(name)                                    \
  template <typename T1, typename T2>                                     \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2,       \
                                        const char* names) {              \
    if (check_internal::name(v1, v2))                                     \
      return nullptr;                                                     \
    return MakeCheckOpString(v1, v2, names);                              \
  }
RTC_DEFINE_CHECK_OP_IMPL(EQ)
RTC_DEFINE_CHECK_OP_IMPL(NE)
RTC_DEFINE_CHECK_OP_IMPL(LT)
RTC_DEFINE_CHECK_OP_IMPL(LE)
RTC_DEFINE_CHECK_OP_IMPL(GT)
RTC_DEFINE_CHECK_OP_IMPL(GE)
#undef RTC_DEFINE_CHECK_OP_IMPL

}  // namespace rtc

#define RTC_LAZY_STREAM(stream, condition) \
  !(condition) ? static_cast<void>(0) : rtc::FatalMessageVoidify() & (stream)

#define RTC_CHECK(condition)                                       \
  RTC_LAZY_STREAM(rtc::FatalMessage(__FILE__, __LINE__).stream()   \
                      << "Check failed: " #condition << std::endl  \
                      << "# ",                                     \
                  !(condition))

#define RTC_CHECK_OP(name, op, val1, val2)                                  \
  while (std::string* _rtc_check_result =                                   \
             rtc::Check##name##Impl((val1), (val2), #val1 " " #op " " #val2)) \
  rtc::FatalMessage(__FILE__, __LINE__, _rtc_check_result).stream()

#define RTC_CHECK_EQ(val1, val2) RTC_CHECK_OP(EQ, ==, val1, val2)
#define RTC_CHECK_NE(val1, val2) RTC_CHECK_OP(NE, !=, val1, val2)
#define RTC_CHECK_LE(val1, val2) RTC_CHECK_OP(LE, <=, val1, val2)
#define RTC_CHECK_LT(val1, val2) RTC_CHECK_OP(LT, <, val1, val2)
#define RTC_CHECK_GE(val1, val2) RTC_CHECK_OP(GE, >=, val1, val2)
#define RTC_CHECK_GT(val1, val2) RTC_CHECK_OP(GT, >, val1, val2)

#define RTC_FATAL() rtc::FatalMessage(__FILE__, __LINE__).stream()

// Compiles `ignored` without evaluating it and swallows the streamed text.
#define RTC_EAT_STREAM_PARAMETERS(ignored)                        \
  (true ? true : ((void)(ignored), true))                         \
      ? static_cast<void>(0)                                      \
      : rtc::FatalMessageVoidify() & rtc::FatalMessage("", 0).stream()

#if RTC_DCHECK_IS_ON
#define RTC_DCHECK(condition) RTC_CHECK(condition)
#define RTC_DCHECK_EQ(v1, v2) RTC_CHECK_EQ(v1, v2)
#define RTC_DCHECK_NE(v1, v2) RTC_CHECK_NE(v1, v2)
#define RTC_DCHECK_LE(v1, v2) RTC_CHECK_LE(v1, v2)
#define RTC_DCHECK_LT(v1, v2) RTC_CHECK_LT(v1, v2)
#define RTC_DCHECK_GE(v1, v2) RTC_CHECK_GE(v1, v2)
#define RTC_DCHECK_GT(v1, v2) RTC_CHECK_GT(v1, v2)
#else
#define RTC_DCHECK(condition) RTC_EAT_STREAM_PARAMETERS(condition)
#define RTC_DCHECK_EQ(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::EQ(v1, v2))
#define RTC_DCHECK_NE(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::NE(v1, v2))
#define RTC_DCHECK_LE(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::LE(v1, v2))
#define RTC_DCHECK_LT(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::LT(v1, v2))
#define RTC_DCHECK_GE(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::GE(v1, v2))
#define RTC_DCHECK_GT(v1, v2) \
  RTC_EAT_STREAM_PARAMETERS(rtc::check_internal::GT(v1, v2))
#endif

#define RTC_UNREACHABLE_CODE_HIT false
#define RTC_NOTREACHED() RTC_DCHECK(RTC_UNREACHABLE_CODE_HIT)

#endif  // WEBRTC_RTC_BASE_CHECKS_H_
