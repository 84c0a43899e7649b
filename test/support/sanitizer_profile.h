#ifndef TEST_SUPPORT_SANITIZER_PROFILE_H_
#define TEST_SUPPORT_SANITIZER_PROFILE_H_

namespace kiv_test {

// Whether this build runs under AddressSanitizer/UBSan or ThreadSanitizer
// (cmake's KIV_SANITIZE or KIV_TSAN). Sanitized code runs several times
// slower, so tests that carry audio in real time take shorter material
// there: the same cases and checks on fewer seconds.
#ifdef KIV_SANITIZED_BUILD
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SANITIZER_PROFILE_H_
