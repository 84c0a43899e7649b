#ifndef UA_API_AVCONF_FETCH_CONF_H_
#define UA_API_AVCONF_FETCH_CONF_H_

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "ua/signal/quorix/quorix_signal_records.h"

// Fetches the remote audio and video configuration of a join: a POST of the
// platform profile to the first allocation server's "/gslb/v1/adapt", the
// join's fields percent-encoded in the query (an unencoded "&" in an id
// would add parameters), the first resolved allocation host pinned to its
// first address as "host:port:address" (the form libcurl accepts). Each attempt is bounded by 10 s, so a server
// that never answers cannot hold the caller longer than that per attempt.
class ConfFetcher {
 public:
  using Entries = std::map<std::string, std::string>;
  using ResultCallback = std::function<void(bool success, const Entries& entries)>;

  ConfFetcher();
  ~ConfFetcher();
  ConfFetcher(const ConfFetcher&) = delete;
  ConfFetcher& operator=(const ConfFetcher&) = delete;

  // Ends a running fetch: no further attempt starts and the attempt under way
  // is aborted. Returns 0.
  int Stop();

  // Runs up to 1 attempt (3 with `extended_retries`) on the calling thread
  // until one gets status 200 with a body, then calls `callback` exactly once
  // with (success, entries): "config", "user_specified" and
  // "user_specifed_group" as compact JSON texts, present only when the answer
  // has "code" 0, the request's "tid" and that member. Returns 0, or -1 (after
  // calling back with failure) when no request could be made.
  int FetchWithRetry(const AuthInfo& auth, bool extended_retries,
                     const std::function<std::map<std::string, std::string>()>& keyword_values,
                     const std::function<std::string()>& profile, const ResultCallback& callback);

  // The request URL; empty when `server` is empty.
  static std::string BuildRequest(const std::string& tid, const AuthInfo& auth,
                                  const std::string& server);
  static Entries ParseConfigMap(const std::string& tid, const std::string& response);
  // Stores the experiment keyword values: the provider's, the profile's
  // "platform", "brand" and "model" texts, and from an answer with "code"
  // 0 its "appid" and its group's "groupid" (whatever its "tid").
  static void ParseResponse(const std::map<std::string, std::string>& keyword_values,
                            const std::string& profile, const std::string& response);

 private:
  // The handles of one fetch, released together (the multi handle first).
  struct Transfer {
    ~Transfer();
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
  };
  // Prepares the POST of the profile on the easy handle with a new tid;
  // -1 (after its line) when there is no profile, no server or no handle.
  int FetchOnce(const AuthInfo& auth, const std::string& profile, Transfer* transfer);
  // One attempt: true with the answer in `response_` when it came with
  // status 200 and a body, else false with `response_` empty.
  bool Attempt(Transfer* transfer);

  // The current fetch's transaction id, request body and answer.
  std::string tid_;
  std::string body_;
  std::string response_;
  // Set by Stop (any thread), cleared when a fetch starts.
  std::atomic<bool> stopped_{false};
};

#endif  // UA_API_AVCONF_FETCH_CONF_H_
