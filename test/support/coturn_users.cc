#include "test/support/coturn_users.h"

#include <stdio.h>

#include <map>
#include <vector>

#include "test/support/child_process.h"

namespace kiv_test {
namespace {

constexpr char kRealm[] = "example.org";

// The hex MD5 of |text| (coturn's long-term key is MD5(user:realm:password)).
std::string Md5Hex(const std::string& text, const ScopedTempDir& dir) {
  const std::string file = dir.Write("key-input", text);
  std::string output;
  RunCommand({"openssl", "dgst", "-md5", "-r", file}, &output);
  remove(file.c_str());
  return output.substr(0, output.find(' '));
}

std::string SqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

TurnUser TurnUserOfAllocation(const RoomServerProcess::Request& allocation) {
  std::map<std::string, std::string> p = allocation.params;
  TurnUser user;
  user.name = p["userid"] + "?appid=" + p["appid"] + "&session=" + p["session"] +
              "&channel=" + p["channelid"] + "&nonce=" + p["nonce"] +
              "&timestamp=" + p["timestamp"];
  if (p["tokensid"] == "false") user.name += "&tokensid=false";
  user.password = p["token"];
  return user;
}

bool AddCoturnUser(const ScopedTempDir& coturn_dir, const TurnUser& user, std::string* error) {
  const std::string sql =
      "INSERT OR REPLACE INTO turnusers_lt (realm, name, hmackey) VALUES (" + SqlQuoted(kRealm) +
      ", " + SqlQuoted(user.name) + ", " +
      SqlQuoted(Md5Hex(user.name + ":" + kRealm + ":" + user.password, coturn_dir)) + ");";
  std::string output;
  // coturn reads the database while it authenticates: the insert waits for
  // its read lock to end (sqlite3 gives up at once otherwise, "database is
  // locked").
  if (RunCommand({"sqlite3", "-cmd", ".timeout 10000", coturn_dir.File("turndb"), sql}, &output) ==
      0)
    return true;
  *error = "cannot add the TURN user to coturn's database: " + output;
  return false;
}

}  // namespace kiv_test
