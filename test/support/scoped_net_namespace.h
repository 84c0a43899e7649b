#ifndef TEST_SUPPORT_SCOPED_NET_NAMESPACE_H_
#define TEST_SUPPORT_SCOPED_NET_NAMESPACE_H_

#include <string>
#include <vector>

namespace kiv_test {

// Moves the calling thread into a new, anonymous network namespace for the
// object's lifetime and back into its previous one afterwards. The namespace
// holds only a loopback interface (down) until the test configures it with
// Run; it has no name, so nothing is left behind even when the test process
// dies. Sockets, threads and child processes made meanwhile by this thread
// live in it:
//
//   kiv_test::ScopedNetNamespace ns;
//   if (!ns.ok()) GTEST_SKIP() << ns.error();
//   ASSERT_TRUE(ns.Run({"ip", "link", "set", "lo", "up"}));
//
// Run it on the main thread when the code reads /proc/net (which shows the
// namespace of the process's main thread).
class ScopedNetNamespace {
 public:
  ScopedNetNamespace();
  ~ScopedNetNamespace();
  ScopedNetNamespace(const ScopedNetNamespace&) = delete;
  ScopedNetNamespace& operator=(const ScopedNetNamespace&) = delete;

  // False when the namespace could not be made (no permission).
  bool ok() const { return ok_; }
  // Why it could not be made.
  const std::string& error() const { return error_; }

  // Runs a command inside the namespace; true when it exits with status 0.
  // Its output is dropped unless it fails, when it goes to stderr (unless
  // |report_failure| is false: for commands that may fail on purpose).
  bool Run(const std::vector<std::string>& argv, bool report_failure = true);

 private:
  int previous_fd_ = -1;
  bool ok_ = false;
  std::string error_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SCOPED_NET_NAMESPACE_H_
