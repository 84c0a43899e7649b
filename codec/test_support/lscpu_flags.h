#ifndef CODEC_TEST_SUPPORT_LSCPU_FLAGS_H_
#define CODEC_TEST_SUPPORT_LSCPU_FLAGS_H_

#include <string>

namespace wels_test {

// The "Flags:" line of lscpu, space-framed, when lscpu describes the
// processor CPUID answers for (under an emulator it describes the real one):
// vendor, family and model as Linux derives them from leaves 0 and 1. Empty
// otherwise.
std::string LscpuFlagsOfThisProcessor();

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_LSCPU_FLAGS_H_
