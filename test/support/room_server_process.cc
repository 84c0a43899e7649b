/*
 * Runs the Python room server as a child process and talks to it over loopback HTTP. The
 * constructor starts it and learns its port, from which every URL is built. Control calls go
 * through Fetch, which opens a fresh curl handle each time, and their JSON answers are turned into
 * request records or a plain success flag. A failed exchange comes back as empty text, which the
 * callers read as failure or as an empty list.
 */
#include "test/support/room_server_process.h"

#include <curl/curl.h>
#include <json/json.h>

#include <algorithm>
#include <memory>

namespace kiv_test {
namespace {

std::vector<std::string> CommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/python3", FixturePath("room_server.py")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

size_t AppendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // libcurl takes any count other than the one it delivered as a write error and aborts the
  // transfer.
  return size * count;
}

std::map<std::string, std::string> StringMap(const Json::Value& object) {
  std::map<std::string, std::string> result;
  if (!object.isObject()) return result;
  for (const std::string& key : object.getMemberNames()) {
    // Members that are not strings are left out, so a lookup in the result finds nothing for them.
    if (object[key].isString()) result[key] = object[key].asString();
  }
  return result;
}

}  // namespace

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  // A failed parse gives a null value, not a partly filled root. Looking up a key in null gives
  // null again, so callers can loop over the result without a check.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return Json::Value();
  return root;
}

bool StandinEnded(const RoomServerProcess& room, const std::string& call) {
  // The event log is asked first; only when it shows no closed connection does the stats request
  // test whether the call is still known. If the server does not answer, both replies are null and
  // the result is false.
  const Json::Value events = ParseJson(room.Control("GET", "standin_events?id=" + call));
  for (const Json::Value& event : events["events"]) {
    if (event["op"].asString() == "state" && event["connection"].asString() == "closed")
      return true;
  }
  Json::Value request;
  request["op"] = "stats";
  request["id"] = call;
  const Json::Value reply =
      ParseJson(room.Control("POST", "standin", Json::FastWriter().write(request)));
  return reply["op"].asString() == "error" &&
         reply["error"].asString().find("no peer connection") != std::string::npos;
}

RoomServerProcess::RoomServerProcess(const std::vector<std::string>& arguments)
    : arguments_(arguments), process_(new ChildProcess(CommandLine(arguments))) {
  // When the process does not start, port_ stays 0 and started() is false.
  if (process_->started()) port_ = StartFixtureAndReadPort(process_.get());
}

RoomServerProcess::~RoomServerProcess() {
  // The server gets its stdin closed and 2 s to end by itself; only a time-out leads to signal 9.
  process_->CloseStdin();
  if (process_->Wait(2000) == -1) process_->Signal(9);
}

void RoomServerProcess::Kill() {
  process_->Signal(9);
  // Reaps the process, so that it has really ended before StartAgain asks for the same port.
  process_->Wait();
}

bool RoomServerProcess::StartAgain() {
  // Kill leaves port_ as it was, which is how the old port is known here. Without one there is no
  // address to return to.
  if (port_ <= 0) return false;
  // A later "--port" overrides an earlier one.
  std::vector<std::string> arguments = arguments_;
  arguments.insert(arguments.end(), {"--port", std::to_string(port_)});
  process_.reset(new ChildProcess(CommandLine(arguments)));
  // A server that came up on another port counts as a failure, since clients still hold the old
  // URL.
  return process_->started() && StartFixtureAndReadPort(process_.get()) == port_;
}

std::string RoomServerProcess::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string RoomServerProcess::Control(const std::string& method, const std::string& name,
                                       const std::string& body) const {
  return Fetch(method, "/_fixture/" + name, body);
}

std::string RoomServerProcess::Fetch(const std::string& method,
                                     const std::string& path_and_query,
                                     const std::string& body, long* status) const {
  // The deleter frees the handle on every return path below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                           &curl_easy_cleanup);
  // Cleared before the first return, so a failed exchange leaves 0 and not the caller's old value.
  if (status) *status = 0;
  if (!easy || !started()) return "";
  std::string url = base_url() + path_and_query;
  std::string answer;
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  // Keeps libcurl from using signals for its time-outs, which is unsuitable in a process with
  // several threads.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 10000L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &answer);
  if (!body.empty()) {
    // libcurl does not copy this text, so body must outlive the transfer, as it does here. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  // An HTTP error status is not a curl error here: a 404 still returns its body, with 404 in
  // status.
  if (curl_easy_perform(easy.get()) != CURLE_OK) return "";
  if (status) curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, status);
  return answer;
}

std::vector<RoomServerProcess::Request> RoomServerProcess::Requests(
    const std::string& type) const {
  return RequestsAnswered(type.empty() ? "requests" : "requests?type=" + type);
}

std::vector<RoomServerProcess::Request> RoomServerProcess::WaitForRequests(
    const std::string& type, size_t count, int timeout_ms) const {
  // The control call itself times out after 10 s.
  const double wait_s = std::min(timeout_ms, 9000) / 1000.0;
  // The server takes the wait in seconds: 1500 ms is sent as wait=1.500000, and 30000 ms is first
  // cut to 9000 and sent as wait=9.000000, below the limit of the call itself.
  return RequestsAnswered("requests?type=" + type + "&at_least=" + std::to_string(count) +
                          "&wait=" + std::to_string(wait_s));
}

std::vector<RoomServerProcess::Request> RoomServerProcess::RequestsAnswered(
    const std::string& control) const {
  std::vector<Request> requests;
  Json::Value root = ParseJson(Control("GET", control));
  for (const Json::Value& entry : root["requests"]) {
    Request request;
    request.method = entry["method"].asString();
    request.path = entry["path"].asString();
    request.type = entry["type"].asString();
    request.query = entry["query"].asString();
    request.body = entry["body"].asString();
    request.params = StringMap(entry["params"]);
    request.headers = StringMap(entry["headers"]);
    requests.push_back(request);
  }
  return requests;
}

bool RoomServerProcess::AddFault(const std::string& fault_json) {
  // The control call takes a list, so the single object is wrapped: {"type": "join"} is sent as
  // {"faults": [{"type": "join"}]}.
  return !Control("POST", "faults", "{\"faults\": [" + fault_json + "]}").empty();
}

bool RoomServerProcess::ClearFaults() { return !Control("DELETE", "faults").empty(); }

bool RoomServerProcess::Configure(const std::string& settings_json) {
  return !Control("POST", "config", settings_json).empty();
}

std::string RoomServerProcess::Push(const std::string& push_json) {
  return Control("POST", "push", push_json);
}

}  // namespace kiv_test
