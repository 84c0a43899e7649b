#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_sender.h"

#include <lz4.h>
#include <string.h>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"

namespace {

// Retry policy: network, server and quota errors back off 500, 1000, 2000,
// 2000 ... ms and are given up at the first failure more than 30 s after
// the first error of their class. Clock errors retry every 500 ms with
// fresh times, also for at most 30 s, so that one group cannot hold a
// producer without sender threads for its whole life.
constexpr int32_t kFirstBackoffMs = 500;
constexpr int32_t kDoubleUpToMs = 1999;
constexpr int64_t kGiveUpAfterMs = 30000;
constexpr int32_t kShutdownCheckMs = 100;
constexpr int64_t kRebuildAfterSec = 600;

const char* TextOrNull(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

void Report(log_producer_send_param* param, log_producer_result result,
            const char* headers, const char* text) {
  log_producer_manager* manager = param->manager;
  if (!manager || !manager->send_done) return;
  const log_send_buffer& buffer = *param->buffer;
  manager->send_done(param->config->logstore.c_str(), result,
                     buffer.raw_length, buffer.packed_length, headers, text,
                     buffer.data.data(), manager->user_param);
}

log_producer_result ResultOfClass(int send_class) {
  switch (send_class) {
    case LOG_SEND_OK: return LOG_PRODUCER_OK;
    case LOG_SEND_NETWORK_ERROR: return LOG_PRODUCER_SEND_NETWORK_ERROR;
    case LOG_SEND_QUOTA_EXCEED: return LOG_PRODUCER_SEND_QUOTA_ERROR;
    case LOG_SEND_UNAUTHORIZED: return LOG_PRODUCER_SEND_UNAUTHORIZED;
    case LOG_SEND_SERVER_ERROR: return LOG_PRODUCER_SEND_SERVER_ERROR;
    case LOG_SEND_TIME_ERROR: return LOG_PRODUCER_SEND_TIME_ERROR;
    default: return LOG_PRODUCER_SEND_DISCARD_ERROR;
  }
}

// Moves the state to `error_class` or, within it, to the next back-off;
// false when the class has failed for longer than the limit.
bool NextBackoff(send_error_state* state, int error_class, int32_t first_ms,
                 bool doubles) {
  int64_t now = log_producer_now_ms();
  if (state->last_send_error != error_class) {
    state->last_send_error = error_class;
    state->last_sleep_ms = first_ms;
    state->first_error_time_ms = now;
    return true;
  }
  if (doubles && state->last_sleep_ms <= kDoubleUpToMs) {
    state->last_sleep_ms *= 2;
  }
  return now - state->first_error_time_ms <= kGiveUpAfterMs;
}

// "send network error, ..." or "send quota error, ...".
void WarnRetry(const log_producer_send_param* param, const char* kind,
               const log_post_result& result) {
  const log_producer_config* config = param->config;
  aos_warn_log(
      "send %s error, project : %s, logstore : %s, buffer len : %d, raw len : "
      "%d, code : %d, error msg : %s",
      kind, config->project.c_str(), config->logstore.c_str(),
      static_cast<int>(param->buffer->packed_length),
      static_cast<int>(param->buffer->raw_length), result.status,
      result.body.c_str());
}

void Finish(log_producer_send_param* param, int send_class,
            const log_post_result& result) {
  log_producer_config* config = param->config;
  log_producer_manager* manager = param->manager;
  const log_send_buffer& buffer = *param->buffer;
  uint32_t total = 0;
  if (manager) {
    rtc::MutexLock lock(&manager->lock);
    if (param->counted) manager->buffered_bytes -= buffer.packed_length;
    total = manager->buffered_bytes;
  }
  if (send_class == LOG_SEND_OK) {
    aos_debug_log(
        "send success, project : %s, logstore : %s, buffer len : %d, raw len "
        ": %d, total buffer : %d,code : %d, error msg : %s",
        config->project.c_str(), config->logstore.c_str(),
        static_cast<int>(buffer.packed_length),
        static_cast<int>(buffer.raw_length), static_cast<int>(total),
        result.status, result.body.c_str());
    return;
  }
  aos_warn_log(
      "send fail, discard data, project : %s, logstore : %s, buffer len : %d, "
      "raw len : %d, total buffer : %d,code : %d, error msg : %s",
      config->project.c_str(), config->logstore.c_str(),
      static_cast<int>(buffer.packed_length),
      static_cast<int>(buffer.raw_length), static_cast<int>(total),
      result.status, result.body.c_str());
  Report(param, LOG_PRODUCER_DROP_ERROR, TextOrNull(result.log_headers),
         TextOrNull(result.body));
}

void FreeParam(log_producer_send_param* param) { delete param; }

bool ShuttingDown(const log_producer_send_param* param) {
  return param->manager && param->manager->shutdown.load();
}

}  // namespace

log_producer_send_param* create_log_producer_send_param(
    log_producer_config* config, log_producer_manager* manager,
    std::unique_ptr<log_send_buffer> buffer, uint32_t builder_time,
    bool counted) {
  auto* param = new log_producer_send_param;
  param->config = config;
  param->manager = manager;
  param->buffer = std::move(buffer);
  param->builder_time = builder_time;
  param->counted = counted;
  return param;
}

int log_send_class_of(const log_post_result& result) {
  if (result.status >= 200 && result.status < 300) return LOG_SEND_OK;
  if (result.status <= 0) return LOG_SEND_NETWORK_ERROR;
  if (result.status >= 500 || result.log_headers.empty()) {
    return LOG_SEND_SERVER_ERROR;
  }
  if (result.status == 401 || result.status == 404) {
    return LOG_SEND_UNAUTHORIZED;
  }
  if (result.status == 403) return LOG_SEND_QUOTA_EXCEED;
  if (result.body.find("RequestTimeExpired") != std::string::npos) {
    return LOG_SEND_TIME_ERROR;
  }
  return LOG_SEND_DISCARD_ERROR;
}

int32_t log_producer_on_send_done(log_producer_send_param* param,
                                  const log_post_result& result,
                                  send_error_state* state) {
  int send_class = log_send_class_of(result);
  Report(param, ResultOfClass(send_class), TextOrNull(result.log_headers),
         TextOrNull(result.body));
  switch (send_class) {
    case LOG_SEND_NETWORK_ERROR:
    case LOG_SEND_SERVER_ERROR:
      if (!NextBackoff(state, LOG_SEND_NETWORK_ERROR, kFirstBackoffMs, true)) {
        break;
      }
      WarnRetry(param, "network", result);
      return state->last_sleep_ms;
    case LOG_SEND_QUOTA_EXCEED:
      if (!NextBackoff(state, LOG_SEND_QUOTA_EXCEED, kFirstBackoffMs, true)) {
        break;
      }
      WarnRetry(param, "quota", result);
      return state->last_sleep_ms;
    case LOG_SEND_TIME_ERROR:
      if (!NextBackoff(state, LOG_SEND_TIME_ERROR, kFirstBackoffMs, false)) {
        break;
      }
      return state->last_sleep_ms;
    default:
      break;
  }
  Finish(param, send_class, result);
  return 0;
}

std::unique_ptr<log_send_buffer> _rebuild_time(const log_send_buffer& buffer,
                                               int compress_type,
                                               uint32_t now) {
  if (compress_type != 1) return nullptr;
  aos_debug_log("rebuild log.");
  std::vector<uint8_t> raw(buffer.raw_length);
  int opened = LZ4_decompress_safe(
      reinterpret_cast<const char*>(buffer.data.data()),
      reinterpret_cast<char*>(raw.data()),
      static_cast<int>(buffer.packed_length), static_cast<int>(raw.size()));
  if (opened < 0 || static_cast<size_t>(opened) != raw.size()) {
    aos_fatal_log("LZ4_decompress_safe error");
    return nullptr;
  }
  fix_log_group_time(raw.data(), raw.size(), now);
  auto rebuilt = std::make_unique<log_send_buffer>();
  rebuilt->data.resize(LZ4_compressBound(static_cast<int>(raw.size())));
  int packed = LZ4_compress_default(
      reinterpret_cast<const char*>(raw.data()),
      reinterpret_cast<char*>(rebuilt->data.data()),
      static_cast<int>(raw.size()), static_cast<int>(rebuilt->data.size()));
  if (packed <= 0) {
    aos_fatal_log("LZ4_compress_default error");
    return nullptr;
  }
  rebuilt->data.resize(packed);
  rebuilt->packed_length = packed;
  rebuilt->raw_length = buffer.raw_length;
  return rebuilt;
}

void log_producer_send_fun(log_producer_send_param* param) {
  if (param->magic != kSendParamMagic) {
    aos_fatal_log("invalid send param, magic num not found, num 0x%x",
                  param->magic);
    if (param->buffer) {
      Report(param, LOG_PRODUCER_INVALID, nullptr,
             "invalid send param, magic num not found");
    }
    FreeParam(param);
    return;
  }
  log_producer_config* config = param->config;
  log_put_target target{config->endpoint, config->project, config->logstore,
                        config->scheme};
  log_put_settings settings;
  settings.net_interface = config->net_interface;
  settings.connect_timeout_sec = config->connect_timeout_sec;
  settings.send_timeout_sec = config->send_timeout_sec;
  settings.compress_type = config->compress_type;
  settings.ntp_time_offset = config->ntp_time_offset;
  send_error_state state;
  while (!ShuttingDown(param)) {
    int64_t now = log_producer_now_sec();
    std::unique_ptr<log_send_buffer> rebuilt;
    if (param->builder_time > now || now - param->builder_time > kRebuildAfterSec ||
        state.last_send_error == LOG_SEND_TIME_ERROR) {
      rebuilt = _rebuild_time(*param->buffer, config->compress_type,
                              static_cast<uint32_t>(now));
      param->builder_time = static_cast<uint32_t>(now);
    }
    log_producer_credentials credentials;
    log_producer_config_copy_credentials(config, &credentials);
    log_post_result result = post_logs_from_lz4buf(
        target, credentials, rebuilt ? *rebuilt : *param->buffer, settings);
    int32_t wait_ms = log_producer_on_send_done(param, result, &state);
    if (wait_ms <= 0) {
      FreeParam(param);
      return;
    }
    for (int32_t slept = 0; slept < wait_ms && !ShuttingDown(param);
         slept += kShutdownCheckMs) {
      log_producer_sleep_ms(std::min(kShutdownCheckMs, wait_ms - slept));
    }
  }
  aos_info_log("send fail but shutdown signal received, force exit");
  Report(param, LOG_PRODUCER_SEND_EXIT_BUFFERED, nullptr, kLogProducerExitText);
  FreeParam(param);
}

void log_producer_send_thread(log_producer_manager* manager) {
  constexpr int kPopWaitMs = 30;
  while (!manager->shutdown.load()) {
    void* job = manager->sender_queue->pop(kPopWaitMs);
    if (job) log_producer_send_fun(static_cast<log_producer_send_param*>(job));
  }
}
