#ifndef UA_PROVIDER_TEST_SUPPORT_ROOM_AUTH_H_
#define UA_PROVIDER_TEST_SUPPORT_ROOM_AUTH_H_

#include <string>

#include "test/support/room_server_process.h"
#include "ua/signal/quorix/quorix_signal_records.h"

// The join record of |user| in |channel| at the loopback room server |room|,
// with the test's token and nonce (secrets the tests scan the logs for) and
// a fixed timestamp.
AuthInfo RoomAuthFor(const kiv_test::RoomServerProcess& room, const std::string& channel,
                     const std::string& user, const std::string& token,
                     const std::string& nonce);

#endif  // UA_PROVIDER_TEST_SUPPORT_ROOM_AUTH_H_
