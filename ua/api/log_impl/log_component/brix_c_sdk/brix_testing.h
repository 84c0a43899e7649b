#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TESTING_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TESTING_H_

// Test-only helpers of the object-storage client's tests.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "test/support/brix_standin_process.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_config.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_status.h"

namespace brix_testing {

struct OptionsDeleter {
  void operator()(brix_request_options* o) const { brix_request_options_free(o); }
};
using Options = std::unique_ptr<brix_request_options, OptionsDeleter>;

struct StatusDeleter {
  void operator()(brx_status* s) const { brx_status_free(s); }
};
using Status = std::unique_ptr<brx_status, StatusDeleter>;

inline std::string Text(const brx_str* s) {
  return brx_str_data(s) ? s->data : "";
}
inline std::string Text(const brx_str& s) { return Text(&s); }

// A response body list holding `text` as one buffer (none when empty).
struct BodyList {
  explicit BodyList(const std::string& text) {
    brx_list_init(&list);
    if (!text.empty()) brx_list_add_tail(&list, brx_buf_create_copy(text.data(), text.size()));
  }
  ~BodyList() { brx_buf_list_free(&list); }
  BodyList(const BodyList&) = delete;
  BodyList& operator=(const BodyList&) = delete;
  brx_list list;
};

// Request options for `endpoint` with the stand-in's credentials and token.
inline Options MakeOptions(const std::string& endpoint, bool with_token = true) {
  Options o(brix_request_options_create());
  o->config = brix_config_create();
  o->ctl = brx_http_controller_create();
  brx_str_set(o->config->endpoint, endpoint.c_str());
  brx_str_set(o->config->access_key_id, kiv_test::BrixStandinProcess::kKeyId);
  brx_str_set(o->config->access_key_secret,
              kiv_test::BrixStandinProcess::kSecret);
  if (with_token) {
    brx_str_set(o->config->sts_token, kiv_test::BrixStandinProcess::kToken);
  }
  return o;
}

// Deterministic bytes that differ from part to part.
inline std::string Pattern(size_t size, unsigned seed = 1) {
  std::string data(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = static_cast<char>(x >> 16);
  }
  return data;
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

// A one-buffer body list.
inline void SetBody(brx_list* list, const std::string& data) {
  brx_list_init(list);
  brx_list_add_tail(list, brx_buf_create_copy(data.data(), data.size()));
}

inline std::string Joined(const brx_list* list) {
  char* text = brx_buf_list_join(list);
  std::string s(text ? text : "", brx_buf_list_len(list));
  free(text);
  return s;
}

}  // namespace brix_testing

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TESTING_H_
