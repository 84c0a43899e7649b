#ifndef TEST_SUPPORT_TEST_CA_H_
#define TEST_SUPPORT_TEST_CA_H_

#include <string>
#include <vector>

namespace kiv_test {

// A certificate authority made at test time with the openssl command-line
// tool, in a temporary directory removed by the destructor: a CA certificate
// and one server certificate it signed, valid for the given DNS names and for
// IP 127.0.0.1 and ::1.
class TestCa {
 public:
  TestCa() = default;
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // Creates the files; false when the openssl tool failed.
  bool Create(const std::vector<std::string>& server_names);

  const std::string& dir() const { return dir_; }
  std::string ca_cert_path() const { return dir_ + "/ca.pem"; }
  std::string ca_key_path() const { return dir_ + "/ca.key"; }
  std::string server_cert_path() const { return dir_ + "/server.pem"; }
  std::string server_key_path() const { return dir_ + "/server.key"; }

 private:
  std::string dir_;
};

// Runs a command (argv form, no shell) and returns its exit status (0 = ok);
// its stdout and stderr go to `output` when given.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);

// A new empty temporary directory; RemoveTree deletes it with its contents.
std::string MakeTempDir(const std::string& prefix);
void RemoveTree(const std::string& path);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_TEST_CA_H_
