#ifndef TEST_SUPPORT_COTURN_USERS_H_
#define TEST_SUPPORT_COTURN_USERS_H_

#include <string>

#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// The long-term TURN credential a client uses after the allocation request
// |allocation|: it names itself by its auth fields as a query and takes its
// token as the password.
struct TurnUser {
  std::string name;
  std::string password;
};
TurnUser TurnUserOfAllocation(const RoomServerProcess::Request& allocation);

// Adds |user| to the database of the coturn that StartCoturn* started with
// |coturn_dir| (realm example.org); coturn reads it at the user's next
// request. False with the reason in |error| when sqlite3 failed.
bool AddCoturnUser(const ScopedTempDir& coturn_dir, const TurnUser& user, std::string* error);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_COTURN_USERS_H_
