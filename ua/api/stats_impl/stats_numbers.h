#ifndef UA_API_STATS_IMPL_STATS_NUMBERS_H_
#define UA_API_STATS_IMPL_STATS_NUMBERS_H_

#include <stdint.h>

#include <string>

namespace stats_numbers {

// The base-10 integer a statistics text begins with: leading white space,
// an optional sign, then digits up to the first other character. A text
// without digits reads 0; a number beyond 64 bits saturates.
int64_t ParseLeadingInteger(const std::string& text);

// The low 32 bits of a value as a signed number (wrapping, no overflow).
inline int32_t Low32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace stats_numbers

#endif  // UA_API_STATS_IMPL_STATS_NUMBERS_H_
