#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_AGENT_FIXTURE_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_AGENT_FIXTURE_H_

// Test helper (header only, for the unit tests of this module): the
// WebSocket agent and key endpoint fixture run on its own.

#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

#include "test/support/child_process.h"
#include "test/support/test_ca.h"
#include "ua/base/http_client.h"

namespace quorix_ws_test {

// Agent and controls on port(), the HTTPS key endpoint on tls_port() with a
// certificate of a CA made for the test; that CA becomes the HTTP client's
// extra trusted root. `ports` "80 443" serves on fixed ports (inside a
// network namespace of the test).
class AgentFixture {
 public:
  explicit AgentFixture(int port = 0, int tls_port = 0) {
    if (!ca_.Create({"agent.test"})) return;
    process_.reset(new kiv_test::ChildProcess(
        {"/usr/bin/python3", kiv_test::FixturePath("room_plugin_ws.py"), "--port",
         std::to_string(port), "--tls-port", std::to_string(tls_port), "--cert",
         ca_.server_cert_path(), "--key", ca_.server_key_path()}));
    port_ = kiv_test::StartFixtureAndReadPort(process_.get());
    std::string rest;
    if (port_ != 0 && process_->WaitForLine("TLS_PORT ", &rest)) tls_port_ = std::stoi(rest);
    HttpClientSettings settings = GetHttpClientSettings();
    settings.extra_ca_file = ca_.ca_cert_path();
    SetHttpClientSettings(settings);
  }
  bool ok() const { return port_ != 0 && tls_port_ != 0; }
  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  const kiv_test::TestCa& ca() const { return ca_; }

  bool Post(const std::string& path, const std::string& json) {
    bool ok = false;
    HttpClient client;
    client.PostMulti("", Base() + path, json,
                     [&](const std::string&, int32_t code, const std::string&) { ok = code == 200; });
    return ok;
  }
  bool Configure(const std::string& json) { return Post("/_fixture/ws/config", json); }
  Json::Value Log() {
    HttpClient client;
    const std::string text = client.PostJson(Base() + "/_fixture/ws/log", "", 0);
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
  }

 private:
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  kiv_test::TestCa ca_;
  std::unique_ptr<kiv_test::ChildProcess> process_;
  int port_ = 0;
  int tls_port_ = 0;
};

}  // namespace quorix_ws_test

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_AGENT_FIXTURE_H_
