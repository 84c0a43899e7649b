#include "ua/provider/test_support/room_auth.h"

AuthInfo RoomAuthFor(const kiv_test::RoomServerProcess& room, const std::string& channel,
                     const std::string& user, const std::string& token,
                     const std::string& nonce) {
  AuthInfo auth;
  auth.channel = channel;
  auth.user_id = user;
  auth.appid = "app";
  auth.nonce = nonce;
  auth.timestamp = 1700000000123ull;
  auth.token = token;
  auth.session = "sess-" + user;
  auth.gslb = {room.base_url()};
  return auth;
}
