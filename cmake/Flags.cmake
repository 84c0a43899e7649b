# Baseline x86-64 code generation: never -march=native, never -ffast-math.
# Floating-point contraction is off because audio and codec steps fix their rounding.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-strict-aliasing)
add_compile_definitions(WEBRTC_POSIX WEBRTC_LINUX)

# clang checks the lock annotations of webrtc/rtc_base/thread_annotations.h
# (`make tsa` builds everything this way); a violation fails the build.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()

if(KIV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer (`make tsan`); it cannot be combined with AddressSanitizer.
if(KIV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzzing instruments every library for coverage; the fuzzer targets add the driver.
# -O1 as libFuzzer's own builds use: shorter compiles than -O2, and
# the code still runs fast enough under AddressSanitizer for each fuzzer's
# seconds to reach deep inputs (-O0 would spend them in the sanitizer's checks
# of every stack variable).
if(KIV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
  foreach(lang C CXX)
    string(REPLACE "-O2" "-O1" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# Per-file ISA flags for SIMD forms; the portable form is always built too and
# runtime CPU dispatch picks between them. GCC 12 lets -msse4.2 and the AVX sets
# imply POPCNT, which no CPU feature word tests, so it is switched off again; FMA
# is never enabled, since no form may use an instruction beyond its word.
set(KIV_ISA_FLAGS_sse2 "-msse2")
set(KIV_ISA_FLAGS_sse3 "-msse3")
set(KIV_ISA_FLAGS_ssse3 "-mssse3")
set(KIV_ISA_FLAGS_sse41 "-msse4.1")
set(KIV_ISA_FLAGS_sse42 "-msse4.2 -mno-popcnt")
set(KIV_ISA_FLAGS_avx "-mavx -mno-popcnt")
set(KIV_ISA_FLAGS_avx2 "-mavx2 -mno-popcnt")
set(KIV_ISAS sse2 sse3 ssse3 sse41 sse42 avx avx2)
