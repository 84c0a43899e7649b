#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"

#include <stdarg.h>
#include <string.h>

#include <vector>

#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_sender.h"

namespace {

// Counts a call in while the client is valid; the call then uses the
// manager and ends with Leave.
bool Enter(log_producer_client* client) {
  rtc::MutexLock lock(&client->users_lock);
  if (!client->valid) return false;
  ++client->users;
  return true;
}

void Leave(log_producer_client* client) {
  rtc::MutexLock lock(&client->users_lock);
  if (--client->users == 0) client->users_left.notify_all();
}

}  // namespace

int log_producer_result_is_ok(log_producer_result result) {
  return result == LOG_PRODUCER_OK ? 1 : 0;
}

log_producer* create_log_producer(log_producer_config* config,
                                  log_producer_send_done_callback callback,
                                  void* user_param) {
  if (!log_producer_config_is_valid(config)) return nullptr;
  auto* client = new log_producer_client;
  client->config = config;
  client->manager = create_log_producer_manager(config);
  client->manager->send_done = callback;
  client->manager->user_param = user_param;
  {
    rtc::MutexLock lock(&client->users_lock);
    client->valid = true;
  }
  auto* producer = new log_producer;
  producer->root_client = client;
  aos_debug_log("create producer client success, config : %s",
                config->logstore.c_str());
  return producer;
}

void destroy_log_producer(log_producer* producer) {
  if (!producer) return;
  log_producer_client* client = producer->root_client;
  {
    rtc::MutexLock lock(&client->users_lock);
    client->valid = false;
    while (client->users > 0) client->users_left.wait(client->users_lock);
  }
  destroy_log_producer_manager(client->manager);
  // A call that came in during the drain has left before the client goes.
  { rtc::MutexLock lock(&client->users_lock); }
  free_log_producer_config(client->config);
  delete client;
  delete producer;
}

log_producer_client* get_log_producer_client(log_producer* producer) {
  return producer ? producer->root_client : nullptr;
}

log_producer_result log_producer_client_add_log_arrays(
    log_producer_client* client, int pair_count, const char* const* keys,
    const size_t* key_lengths, const char* const* values,
    const size_t* value_lengths, int flush) {
  if (!client) return LOG_PRODUCER_INVALID;
  if (!Enter(client)) return LOG_PRODUCER_INVALID;
  const log_producer_result result = log_producer_manager_add_log(
      client->manager, pair_count, keys, key_lengths, values, value_lengths, flush);
  Leave(client);
  return result;
}

log_producer_result log_producer_client_add_log(log_producer_client* client,
                                                int count, ...) {
  // A negative count names no text: the log is added without pairs.
  const int pairs = count > 0 ? count / 2 : 0;
  std::vector<const char*> keys(pairs), values(pairs);
  std::vector<size_t> key_lengths(pairs), value_lengths(pairs);
  va_list args;
  va_start(args, count);
  for (int i = 0; i < pairs; ++i) {
    keys[i] = va_arg(args, const char*);
    values[i] = va_arg(args, const char*);
    key_lengths[i] = strlen(keys[i]);
    value_lengths[i] = strlen(values[i]);
  }
  va_end(args);
  return log_producer_client_add_log_arrays(
      client, pairs, keys.data(), key_lengths.data(), values.data(),
      value_lengths.data(), 0);
}

log_producer_result log_producer_client_send_raw(log_producer_client* client,
                                                 size_t raw_length,
                                                 size_t packed_length,
                                                 const unsigned char* bytes) {
  if (!client || !bytes) return LOG_PRODUCER_INVALID;
  if (!Enter(client)) return LOG_PRODUCER_INVALID;
  auto buffer = std::make_unique<log_send_buffer>();
  buffer->data.assign(bytes, bytes + packed_length);
  buffer->packed_length = packed_length;
  buffer->raw_length = raw_length;
  log_producer_send_fun(create_log_producer_send_param(
      client->config, client->manager, std::move(buffer),
      static_cast<uint32_t>(log_producer_now_sec()), false));
  Leave(client);
  return LOG_PRODUCER_OK;
}
