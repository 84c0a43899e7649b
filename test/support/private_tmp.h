#ifndef TEST_SUPPORT_PRIVATE_TMP_H_
#define TEST_SUPPORT_PRIVATE_TMP_H_

#include <functional>
#include <string>

namespace kiv_test {

// Runs `body` on a thread of its own with a private /tmp (a tmpfs in a
// mount namespace of that thread): the dumps' fixed names cannot meet
// another process's. Empty, or why it could not run.
std::string WithPrivateTmp(const std::function<void()>& body);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PRIVATE_TMP_H_
