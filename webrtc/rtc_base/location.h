#ifndef WEBRTC_RTC_BASE_LOCATION_H_
#define WEBRTC_RTC_BASE_LOCATION_H_

#include <string>

namespace rtc {

// Call-site record carried by posted and invoked work and printed in
// diagnostics. Holds two pointers to static texts; copying copies them.
class Location {
 public:
  // `function_name` and `file_and_line` ("path:line") must be static texts.
  Location(const char* function_name, const char* file_and_line)
      : function_name_(function_name), file_and_line_(file_and_line) {}
  // "Unknown" for both texts.
  Location();
  Location(const Location& other) = default;
  Location& operator=(const Location& other) = default;

  const char* function_name() const { return function_name_; }
  const char* file_and_line() const { return file_and_line_; }

  // "<function>@<file:line>", at most 255 characters.
  std::string ToString() const;

 private:
  const char* function_name_;
  const char* file_and_line_;
};

}  // namespace rtc

#define RTC_LOCATION_STRINGIZE_INNER(x) #x
#define RTC_LOCATION_STRINGIZE(x) RTC_LOCATION_STRINGIZE_INNER(x)
// The Location of the statement that names it.
#define RTC_FROM_HERE \
  ::rtc::Location(__FUNCTION__, __FILE__ ":" RTC_LOCATION_STRINGIZE(__LINE__))
// A call-site record named after a step rather than the enclosing function.
#define RTC_FROM_HERE_WITH_FUNCTION(function_name) \
  ::rtc::Location(function_name, __FILE__ ":" RTC_LOCATION_STRINGIZE(__LINE__))

#endif  // WEBRTC_RTC_BASE_LOCATION_H_
