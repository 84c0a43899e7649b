#ifndef TEST_SUPPORT_FREE_PORT_H_
#define TEST_SUPPORT_FREE_PORT_H_

namespace kiv_test {

// A loopback TCP port the kernel handed out as free a moment ago, whose +10
// neighbour (where a service steps when its port is taken) was free too; 0
// when none was found. Tests take ports this way, never from a fixed range,
// so that several checkouts can run their suites on one machine at once.
int FreeLoopbackPort();

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FREE_PORT_H_
