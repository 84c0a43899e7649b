#include "ua/signal/quorix/quorix_signal_types.h"

namespace {

const char* const kUacTypeNames[kQuorixUacTypeCount] = {
    "gslb",      "join",         "leave",        "publish",    "listen",
    "answer",    "trickle",      "unpublish",    "unlisten",   "uplinkMessage",
    "republish", "relisten",     "stsupdate",    "statusupdate",
    "joindirtct", "heartbeat",   "reconnect",    "roleupdate"};

const char* const kUasTypeNames[kQuorixUasTypeCount] = {
    "publishers", "unpublish", "offer",       "bye",
    "message",    "join",      "leave",       "subscribe",
    "unsubscribe", "statusnotify", "mediaStatusReport"};

}  // namespace

const char* QuorixUacTypeName(int32_t type) {
  return type >= 0 && type < kQuorixUacTypeCount ? kUacTypeNames[type] : "";
}

const char* QuorixUasTypeName(int32_t type) {
  return type >= 0 && type < kQuorixUasTypeCount ? kUasTypeNames[type] : "";
}
