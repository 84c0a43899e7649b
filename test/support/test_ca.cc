/*
 * Makes a short-lived certificate authority by running openssl in a fresh directory, on top of
 * helpers that run a command and create or delete a directory. Create writes the extension file,
 * then chains three commands with &&, so the first failure skips the rest. The last one signs the
 * server's request with the key and certificate of the first.
 */
#include "test/support/test_ca.h"

#include <ftw.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "test/support/child_process.h"

namespace kiv_test {

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  ChildProcess child(argv, /*merge_stderr=*/true);
  if (!child.started()) return -1;
  child.CloseStdin();
  std::string all = child.ReadAll(60000);
  if (output) *output = all;
  int status = child.Wait(60000);
  // An exit status of 3 returns 3; a child ended by a signal, or a negative Wait result, returns
  // -1.
  return (status >= 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable buffer; failure gives an empty
  // string.
  char* made = mkdtemp(&pattern[0]);
  return made ? std::string(made) : std::string();
}

void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  // FTW_DEPTH visits contents before their directory, which remove can delete only when empty.
  // FTW_PHYS does not follow symbolic links, so their targets stay.
  nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

TestCa::~TestCa() { RemoveTree(dir_); }

bool TestCa::Create(const std::vector<std::string>& server_names) {
  dir_ = MakeTempDir("kiv_ca_");
  if (dir_.empty()) return false;
  std::string san = "subjectAltName=IP:127.0.0.1,IP:::1";
  for (const std::string& name : server_names) san += ",DNS:" + name;
  {
    // The inner scope closes the file, and so flushes it, before openssl reads it.
    std::ofstream ext(dir_ + "/server.ext");
    ext << san << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  }
  const std::string cn = server_names.empty() ? "localhost" : server_names.front();
  return RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                     "-subj", "/CN=Kiv Test CA", "-keyout", ca_key_path(), "-out",
                     ca_cert_path()}) == 0 &&
         RunCommand({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn,
                     "-keyout", server_key_path(), "-out", dir_ + "/server.csr"}) == 0 &&
         RunCommand({"openssl", "x509", "-req", "-in", dir_ + "/server.csr", "-CA",
                     ca_cert_path(), "-CAkey", ca_key_path(), "-CAcreateserial", "-days", "2",
                     "-extfile", dir_ + "/server.ext", "-out", server_cert_path()}) == 0;
}

}  // namespace kiv_test
