#include "ua/provider/modules/source_sink_adapters.h"

#include <limits>
#include <utility>

#include "ua/provider/modules/worker_invoke.h"

namespace {

// The engine's wants of every adapter: the adapter fits frames itself.
rtc::VideoSinkWants EngineWants() {
  rtc::VideoSinkWants wants;
  wants.max_pixel_count = std::numeric_limits<int>::max();
  return wants;
}

}  // namespace

SourceSinkAdapters::SourceSinkAdapters(rtc::Thread* worker,
                                       rtc::VideoSourceInterface<webrtc::VideoFrame>* target)
    : worker_(worker), target_(target) {}

SourceSinkAdapters::~SourceSinkAdapters() {
  InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("~SourceSinkAdapters"), [this] {
    rtc::MutexLock lock(&mutex_);
    for (auto& entry : adapters_) target_->RemoveSink(entry.second.get());
    adapters_.clear();
  });
}

void SourceSinkAdapters::AddOrUpdate(ProviderVideoSink* sink, const ProviderSinkWants& wants,
                                     const StreamTrackTuple& tuple, bool bypass) {
  InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("AddOrUpdateSink"), [&] {
    rtc::MutexLock lock(&mutex_);
    auto found = adapters_.find(sink);
    if (found != adapters_.end()) {
      found->second->SetWants(wants);
      found->second->SetBypass(bypass);
      return;
    }
    auto adapter = std::make_unique<VideoSinkAdapter>(sink, wants);
    if (!tuple.call_id.empty()) adapter->SetTuple(tuple);
    adapter->SetBypass(bypass);
    VideoSinkAdapter* registered = adapter.get();
    adapters_.emplace(sink, std::move(adapter));
    target_->AddOrUpdateSink(registered, EngineWants());
  });
}

bool SourceSinkAdapters::Remove(ProviderVideoSink* sink) {
  bool found_sink = false;
  InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("RemoveSink"), [&] {
    std::unique_ptr<VideoSinkAdapter> adapter;
    rtc::MutexLock lock(&mutex_);
    auto found = adapters_.find(sink);
    if (found == adapters_.end()) return;
    adapter = std::move(found->second);
    adapters_.erase(found);
    target_->RemoveSink(adapter.get());
    found_sink = true;
  });
  return found_sink;
}

size_t SourceSinkAdapters::size() const {
  rtc::MutexLock lock(&mutex_);
  return adapters_.size();
}
