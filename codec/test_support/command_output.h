#ifndef CODEC_TEST_SUPPORT_COMMAND_OUTPUT_H_
#define CODEC_TEST_SUPPORT_COMMAND_OUTPUT_H_

#include <string>

namespace wels_test {

// What a shell command writes to its standard output; empty when it cannot run.
std::string CommandOutput(const std::string& command);

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_COMMAND_OUTPUT_H_
