/*
 * Turns the text maps of converted deliveries into number records, one per key, and hands each
 * record's figures out once. An update builds a whole new record and puts it in place of the old
 * one, so a field missing from the new map does not keep its earlier figure. A take copies the
 * record and zeroes figures in the stored one; the entry itself stays listed until it is removed
 * or the cache is cleared. One mutex guards the three maps and the audio loss counter, while
 * parsing and the dumps at the end work without it.
 */
#include "ua/api/stats_impl/stats_cache.h"

#include <sstream>

#include "ua/api/stats_impl/stats_numbers.h"

namespace {

using Report = StatsCache::Report;

// A figure of a converted map: 0 when the field is absent, `when_empty` for
// an empty text, else the number the text begins with (see
// stats_numbers::ParseLeadingInteger), in 64 bits.
int64_t Number64(const Report& report, const char* field, int64_t when_empty = 0) {
  // Absent and empty differ once `when_empty` is set: with -1, a missing field gives 0 and ""
  // gives -1.
  auto found = report.find(field);
  if (found == report.end()) return 0;
  if (found->second.empty()) return when_empty;
  return stats_numbers::ParseLeadingInteger(found->second);
}

// The same kept in 32 bits, as the records store it.
uint32_t Number(const Report& report, const char* field, int64_t when_empty = 0) {
  // Cuts instead of clamping: 4294967301 is stored as 5, and -1 as 4294967295.
  return static_cast<uint32_t>(stats_numbers::Low32(Number64(report, field, when_empty)));
}

// The entry's call id: the key before its first "_".
std::string CallIdOf(const std::string& key) { return key.substr(0, key.find('_')); }

// The label comes from the map, not from the key, so the two agree only if the caller built the
// key from the same map.
std::string TrackOf(const Report& report) {
  auto found = report.find("ReportStatsType");
  return found == report.end() ? std::string() : found->second;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Reads the map without locking, so the caller holds the mutex. The returned copy stays usable
// after the lock is gone.
template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

// Matches anywhere in the key, not just in its call id part, and an empty call id matches every
// key. erase() returns the next iterator; stepping on from the erased one would be invalid.
template <typename Map>
void EraseContaining(Map* map, const std::string& call_id) {
  for (auto it = map->begin(); it != map->end();) {
    it = Contains(it->first, call_id) ? map->erase(it) : std::next(it);
  }
}

}  // namespace

StatsCache::StatsCache() = default;

StatsCache::~StatsCache() = default;

void StatsCache::UpdateLocalVideo(const std::string& key, const Report& report) {
  LocalVideoState made;
  // "c1_quorix_audio" gives "c1", and a key without "_" is the call id as a whole. A call id must
  // hold no "_" itself: "a_b_quorix_audio" gives "a".
  made.call_id = CallIdOf(key);
  made.track_label = TrackOf(report);
  made.sent_bitrate = Number(report, "VideoSendBitrate");
  made.sent_fps = Number(report, "VideoSendFps");
  // The encode rate is filled from the input rate field, not from the sent rate.
  made.encode_fps = Number(report, "VideoInputFps");
  rtc::MutexLock lock(&mutex_);
  // Replaces the entry even if nobody took it, so the figures of an untaken update are dropped,
  // not added up.
  local_video_[key] = made;
}

void StatsCache::UpdateRemoteVideo(const std::string& key, const Report& report) {
  RemoteVideoStats made;
  made.call_id = CallIdOf(key);
  made.track_label = TrackOf(report);
  made.width = Number(report, "VideoReceiveWidth");
  made.height = Number(report, "VideoReceiveHeight");
  made.decode_fps = Number(report, "VideoDecodedFps");
  made.render_fps = Number(report, "VideoOutputFps");
  made.rcvd_fps = Number(report, "VideoReceiveFps");
  made.rcvd_bitrate = Number(report, "VideoRecvBitrate");
  // A camera rendering 1 to 4 frames a second stalls that often; a shared
  // screen may be still.
  const bool screen = Contains(made.track_label, "quorix_video_screen_share");
  // The count belongs to this update alone and is not summed: 3 frames give 3, while 5 give 0. A
  // camera rendering 0 frames also gives 0.
  made.frozen_times =
      !screen && made.render_fps >= 1 && made.render_fps <= 4 ? made.render_fps : 0;
  rtc::MutexLock lock(&mutex_);
  remote_video_[key] = made;
}

void StatsCache::UpdateRemoteAudio(const std::string& key, const Report& report) {
  RemoteAudioStats made;
  made.call_id = CallIdOf(key);
  made.track_label = TrackOf(report);
  // An empty quality text is stored as 4294967295, which keeps it apart from a missing field's 0.
  made.quality = Number(report, "AudioReceiveQuality", -1);
  made.network_transport_delay = 0;
  // The map carries the received share (an empty one reads 0: all lost);
  // without the field the loss stays 0. Unsigned, wrapping.
  if (report.count("AudioPacketLossRate")) {
    // "98" gives a loss of 2, "" gives 100, and "120" wraps to 4294967276.
    made.audio_loss_rate = 100u - Number(report, "AudioPacketLossRate");
  }
  // Divides in 64 bits before the cut: 5000000000 gives 5000000, where cutting first would give
  // 705032. The remainder is dropped, so 64999 gives 64.
  made.rcvd_bitrate =
      static_cast<uint32_t>(stats_numbers::Low32(Number64(report, "AudioReceiveBitrate") / 1000));
  const bool audio = Contains(made.track_label, "quorix_audio");
  rtc::MutexLock lock(&mutex_);
  // The counter is shared by all streams, so raising it and storing the record happen under one
  // lock.
  if (audio) {
    // Unsigned: a share above 100 (a negative loss) counts too.
    if (made.audio_loss_rate >= 4) ++audio_loss_counter_;
    // A running total, shown on updates without loss too: after three lossy updates on any
    // streams, the next audio update reads 3000. The cast comes before the product so that a large
    // count wraps instead of overflowing a signed value.
    made.total_frozen_times = static_cast<uint32_t>(audio_loss_counter_) * 1000u;
  }
  remote_audio_[key] = made;
}

std::vector<std::string> StatsCache::LocalVideoKeys() {
  rtc::MutexLock lock(&mutex_);
  // Another thread may remove a key after this returns; taking it then gives an empty record.
  return KeysOf(local_video_);
}

std::vector<std::string> StatsCache::RemoteVideoKeys() {
  rtc::MutexLock lock(&mutex_);
  return KeysOf(remote_video_);
}

std::vector<std::string> StatsCache::RemoteAudioKeys() {
  rtc::MutexLock lock(&mutex_);
  return KeysOf(remote_audio_);
}

LocalVideoState StatsCache::GetLocalVideo(const std::string& key) {
  rtc::MutexLock lock(&mutex_);
  // find() rather than [], so asking for an unknown key adds no entry.
  auto found = local_video_.find(key);
  if (found == local_video_.end()) return LocalVideoState();
  // The copy must come before the reset, which writes to the stored entry. Call id and label are
  // left as they are.
  const LocalVideoState taken = found->second;
  found->second.sent_bitrate = found->second.sent_fps = found->second.encode_fps = 0;
  return taken;
}

RemoteVideoStats StatsCache::GetRemoteVideo(const std::string& key) {
  rtc::MutexLock lock(&mutex_);
  auto found = remote_video_.find(key);
  if (found == remote_video_.end()) return RemoteVideoStats();
  const RemoteVideoStats taken = found->second;
  RemoteVideoStats& kept = found->second;
  kept.width = kept.height = kept.decode_fps = kept.render_fps = kept.frozen_times = 0;
  return taken;
}

RemoteAudioStats StatsCache::GetRemoteAudio(const std::string& key) {
  rtc::MutexLock lock(&mutex_);
  auto found = remote_audio_.find(key);
  if (found == remote_audio_.end()) return RemoteAudioStats();
  const RemoteAudioStats taken = found->second;
  RemoteAudioStats& kept = found->second;
  // Only the entry's total is zeroed, not the shared counter. With two lossy updates so far, a
  // take gives 2000, a second take 0, and the next update without loss brings 2000 back.
  kept.quality = kept.network_transport_delay = kept.audio_loss_rate = kept.rcvd_bitrate =
      kept.total_frozen_times = 0;
  return taken;
}

void StatsCache::RemoveRemoteVideo(const std::string& call_id) {
  rtc::MutexLock lock(&mutex_);
  // Local video entries have no such removal; they go only with Clear().
  EraseContaining(&remote_video_, call_id);
}

void StatsCache::RemoveRemoteAudio(const std::string& call_id) {
  rtc::MutexLock lock(&mutex_);
  EraseContaining(&remote_audio_, call_id);
}

void StatsCache::Clear() {
  // One lock for all three maps, so no other call sees them half cleared.
  rtc::MutexLock lock(&mutex_);
  local_video_.clear();
  remote_video_.clear();
  remote_audio_.clear();
}

std::string DumpStats(const KivRtcStats& stats) {
  std::ostringstream text;
  text << "KivRtcStats: sent_kbitrate " << stats.sent_kbitrate << ", rcvd_kbitrate "
       << stats.rcvd_kbitrate << ", sent_bytes " << stats.sent_bytes << ", rcvd_bytes "
       << stats.rcvd_bytes << ", video_rcvd_bytes " << stats.video_rcvd_bytes
       << ", video_rcvd_kbitrate " << stats.video_rcvd_kbitrate << ", video_sent_bytes "
       << stats.video_sent_bytes << ", video_sent_kbitrate " << stats.video_sent_kbitrate;
  return text.str();
}

std::string DumpStats(const LocalVideoState& stats) {
  std::ostringstream text;
  text << "LocalVideoState: sent_bitrate " << stats.sent_bitrate << ", sent_fps " << stats.sent_fps
       << ", encode_fps " << stats.encode_fps << ", track label " << stats.track_label
       << ", call id " << stats.call_id;
  return text.str();
}

std::string DumpStats(const RemoteVideoStats& stats) {
  std::ostringstream text;
  // Leaves out the received frame rate and bitrate, though the record holds them.
  text << "RemoteVideoStats: width " << stats.width << ", height " << stats.height
       << ", decode_fps " << stats.decode_fps << ", render_fps " << stats.render_fps
       << ", frozen_times " << stats.frozen_times << ", track label " << stats.track_label
       << ", call id " << stats.call_id;
  return text.str();
}

std::string DumpStats(const RemoteAudioStats& stats) {
  std::ostringstream text;
  // Names neither track nor call id, so the text alone does not tell which stream it describes.
  text << "RemoteAudioStats: quality " << stats.quality << ", network_transport_delay "
       << stats.network_transport_delay << ", audio_loss_rate " << stats.audio_loss_rate
       << ", rcvd_bitrate " << stats.rcvd_bitrate << ", total_frozen_times "
       << stats.total_frozen_times;
  return text.str();
}
