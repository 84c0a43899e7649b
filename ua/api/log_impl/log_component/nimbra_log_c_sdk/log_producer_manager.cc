#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_manager.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_sender.h"

namespace {

constexpr int kMinQueueSlots = 32;
constexpr int kMaxQueueSlots = 1024;
constexpr int kFlusherWaitMs = 100;
constexpr int kDrainRoundMs = 10;

void LogPushFailed(int status) {
  aos_error_log(
      "try push loggroup to flusher failed, force drop this log group, error "
      "code : %d",
      status);
}

const char* Store(log_producer_manager* manager) {
  return manager->config->logstore.c_str();
}

void ReportGroup(log_producer_manager* manager, log_group_builder* builder,
                 log_producer_result result, const char* text) {
  if (!manager->send_done) return;
  manager->send_done(Store(manager), result, builder->byte_count, 0, nullptr,
                     text, nullptr, manager->user_param);
}

// Turns one sealed group into a send job in the ring.
void SerializeGroup(log_producer_manager* manager, log_group_builder* builder) {
  log_producer_config* config = manager->config;
  {
    rtc::MutexLock lock(&manager->lock);
    manager->buffered_bytes -= builder->byte_count;
  }
  for (const auto& tag : config->tags) {
    add_tag(builder, tag.first.data(), tag.first.size(), tag.second.data(),
            tag.second.size());
  }
  if (!config->topic.empty()) {
    add_topic(builder, config->topic.data(), config->topic.size());
  }
  add_source(builder, manager->source.data(), manager->source.size());
  add_pack_id(builder, manager->pack_prefix.c_str(), manager->pack_index++);
  std::unique_ptr<log_send_buffer> buffer =
      config->compress_type == 1
          ? serialize_to_proto_buf_with_malloc_lz4(builder)
          : serialize_to_proto_buf_with_malloc(builder);
  if (!buffer) {
    aos_error_log("serialize loggroup to proto buf with lz4 failed");
    ReportGroup(manager, builder, LOG_PRODUCER_DROP_ERROR,
                "serialize loggroup to proto buf with lz4 failed");
    return;
  }
  uint32_t total;
  {
    rtc::MutexLock lock(&manager->lock);
    manager->buffered_bytes += buffer->packed_length;
    total = manager->buffered_bytes;
  }
  aos_debug_log(
      "push loggroup to sender, config %s, loggroup size %d, lz4 size %d, now "
      "buffer size %d",
      Store(manager), static_cast<int>(buffer->raw_length),
      static_cast<int>(buffer->packed_length), static_cast<int>(total));
  uint64_t write = manager->ring_write.load();
  manager->send_ring[write % manager->send_ring.size()] =
      create_log_producer_send_param(
          config, manager, std::move(buffer),
          static_cast<uint32_t>(builder->create_time_sec), true);
  manager->ring_write.store(write + 1);
}

void log_producer_flush_thread(log_producer_manager* manager) {
  aos_info_log("start run flusher thread, config : %s", Store(manager));
  const uint64_t ring_slots = manager->send_ring.size();
  while (!manager->shutdown.load()) {
    {
      rtc::MutexLock lock(&manager->lock);
      manager->condition.wait_for(manager->lock,
                                  std::chrono::milliseconds(kFlusherWaitMs));
    }
    while (manager->ring_write.load() - manager->ring_read.load() <
           ring_slots) {
      auto* builder =
          static_cast<log_group_builder*>(manager->loggroup_queue->try_pop());
      if (!builder) break;
      SerializeGroup(manager, builder);
      log_group_destroy(builder);
    }
    _try_flush_loggroup(manager);
    if (manager->sender_queue) {
      while (manager->ring_read.load() < manager->ring_write.load() &&
             !manager->sender_queue->is_full()) {
        uint64_t read = manager->ring_read.load();
        manager->sender_queue->push(manager->send_ring[read % ring_slots]);
        manager->ring_read.store(read + 1);
      }
    } else if (manager->ring_read.load() < manager->ring_write.load()) {
      uint64_t read = manager->ring_read.load();
      log_producer_send_param* job = manager->send_ring[read % ring_slots];
      manager->ring_read.store(read + 1);
      log_producer_send_fun(job);
    }
  }
  aos_info_log("exit flusher thread, config : %s", Store(manager));
}

void _push_last_loggroup(log_producer_manager* manager) {
  rtc::MutexLock lock(&manager->lock);
  log_group_builder* builder = manager->builder;
  if (!builder) return;
  manager->builder = nullptr;
  aos_debug_log("try push loggroup to flusher, size : %d, log size %d",
                static_cast<int>(builder->byte_count),
                static_cast<int>(builder->logs.size()));
  int status = manager->loggroup_queue->push(builder);
  if (status != 0) {
    LogPushFailed(status);
    log_group_destroy(builder);
    return;
  }
  manager->buffered_bytes += builder->byte_count;
  manager->condition.notify_one();
}

bool Drained(log_producer_manager* manager) {
  return manager->loggroup_queue->size() == 0 &&
         manager->ring_read.load() == manager->ring_write.load() &&
         (!manager->sender_queue || manager->sender_queue->size() == 0);
}

int WaitRounds(int32_t seconds) { return seconds > 0 ? seconds * 100 : 100; }

}  // namespace

void _try_flush_loggroup(log_producer_manager* manager) {
  int64_t now = log_producer_now_sec();
  log_group_builder* builder = nullptr;
  {
    rtc::MutexLock lock(&manager->lock);
    if (manager->builder &&
        now - manager->first_log_time >
            manager->config->package_timeout_ms / 1000) {
      builder = manager->builder;
      manager->builder = nullptr;
    }
  }
  if (!builder) return;
  int status = manager->loggroup_queue->push(builder);
  aos_debug_log("try push loggroup to flusher, size : %d, status : %d",
                static_cast<int>(builder->byte_count), status);
  if (status != 0) {
    LogPushFailed(status);
    ReportGroup(manager, builder, LOG_PRODUCER_DROP_ERROR,
                "try push loggroup to flusher failed, force drop this log "
                "group");
    log_group_destroy(builder);
    return;
  }
  {
    rtc::MutexLock lock(&manager->lock);
    manager->buffered_bytes += builder->byte_count;
  }
  manager->condition.notify_one();
}

int log_producer_queue_slots(const log_producer_config* config) {
  int64_t slots = static_cast<int64_t>(config->max_buffer_bytes) /
                      (static_cast<int64_t>(config->log_bytes_per_package) + 1) +
                  10;
  return static_cast<int>(std::clamp<int64_t>(slots, kMinQueueSlots,
                                              kMaxQueueSlots));
}

std::string log_producer_pack_prefix(const std::string& logstore) {
  uint8_t digest[kBrxMd5Size];
  brx_md5_digest(logstore.data(), logstore.size(), digest);
  char hex[17];
  brx_hex_upper(digest, 8, hex);
  return hex;
}

log_producer_manager* create_log_producer_manager(log_producer_config* config) {
  auto* manager = new log_producer_manager;
  manager->config = config;
  manager->queue_capacity = log_producer_queue_slots(config);
  manager->loggroup_queue =
      std::make_unique<log_producer_queue>(manager->queue_capacity);
  manager->send_ring.resize(2 * manager->queue_capacity);
  manager->source = config->source.empty() ? "undefined" : config->source;
  manager->pack_prefix = log_producer_pack_prefix(config->logstore);
  if (config->send_thread_count > 0) {
    manager->sender_queue =
        std::make_unique<log_producer_queue>(2 * manager->queue_capacity);
    for (int i = 0; i < config->send_thread_count; ++i) {
      manager->sender_threads.emplace_back(log_producer_send_thread, manager);
    }
  }
  manager->flush_thread = std::thread(log_producer_flush_thread, manager);
  aos_debug_log("create log producer manager : %s", config->logstore.c_str());
  return manager;
}

log_producer_result log_producer_manager_add_log(
    log_producer_manager* manager, int pair_count, const char* const* keys,
    const size_t* key_lengths, const char* const* values,
    const size_t* value_lengths, int flush) {
  log_producer_config* config = manager->config;
  if (manager->buffered_bytes.load() > config->max_buffer_bytes) {
    return LOG_PRODUCER_DROP_ERROR;
  }
  rtc::MutexLock lock(&manager->lock);
  int64_t now = log_producer_now_sec();
  if (!manager->builder) {
    if (manager->loggroup_queue->is_full()) return LOG_PRODUCER_DROP_ERROR;
    manager->builder = log_group_create(now);
    manager->builder->owner = manager;
    manager->first_log_time = now;
  }
  log_group_builder* builder = manager->builder;
  add_log_full(builder, static_cast<uint32_t>(now), pair_count, keys,
               key_lengths, values, value_lengths);
  if (!flush &&
      builder->byte_count <
          static_cast<size_t>(config->log_bytes_per_package) &&
      now - manager->first_log_time < config->package_timeout_ms / 1000 &&
      builder->log_count < config->log_count_per_package) {
    return LOG_PRODUCER_OK;
  }
  manager->builder = nullptr;
  aos_debug_log("try push loggroup to flusher, size : %d, log count %d",
                static_cast<int>(builder->byte_count), builder->log_count);
  int status = manager->loggroup_queue->push(builder);
  if (status != 0) {
    LogPushFailed(status);
    log_group_destroy(builder);
    return LOG_PRODUCER_DROP_ERROR;
  }
  manager->buffered_bytes += builder->byte_count;
  manager->condition.notify_one();
  return LOG_PRODUCER_OK;
}

void destroy_log_producer_manager(log_producer_manager* manager) {
  log_producer_config* config = manager->config;
  _push_last_loggroup(manager);
  aos_info_log("flush out producer loggroup begin");
  int rounds = WaitRounds(config->destroy_flusher_wait_sec) +
               WaitRounds(config->destroy_sender_wait_sec);
  log_producer_sleep_ms(kDrainRoundMs);
  bool drained = Drained(manager);
  for (int i = 0; i < rounds && !drained; ++i) {
    log_producer_sleep_ms(kDrainRoundMs);
    drained = Drained(manager);
  }
  if (drained) {
    aos_info_log("flush out producer loggroup success");
  } else {
    aos_error_log(
        "try flush out producer loggroup error, force exit, now loggroup %d",
        static_cast<int>(manager->loggroup_queue->size()));
  }
  manager->shutdown.store(true);
  manager->condition.notify_all();
  aos_info_log("join flush thread begin");
  manager->flush_thread.join();
  aos_info_log("join flush thread success");
  aos_info_log("join sender thread pool begin");
  for (std::thread& sender : manager->sender_threads) sender.join();
  aos_info_log("join sender thread pool success");
  // What is still queued was meant for the service: report each group and
  // job instead of letting it vanish unreported.
  while (auto* builder = static_cast<log_group_builder*>(
             manager->loggroup_queue->try_pop())) {
    ReportGroup(manager, builder, LOG_PRODUCER_SEND_EXIT_BUFFERED, kLogProducerExitText);
    log_group_destroy(builder);
  }
  const uint64_t ring_slots = manager->send_ring.size();
  for (uint64_t read = manager->ring_read.load();
       read < manager->ring_write.load(); ++read) {
    log_producer_send_fun(manager->send_ring[read % ring_slots]);
  }
  if (manager->sender_queue) {
    aos_info_log("flush out sender queue begin");
    while (void* job = manager->sender_queue->try_pop()) {
      log_producer_send_fun(static_cast<log_producer_send_param*>(job));
    }
  }
  delete manager;
}
