/*
 * Feeds a published track: frames pass straight through to a local source borrowed from the
 * factory. The destructor gives the source back, so the factory must outlive the sink.
 */
#include "ua/device_manager/video_sink/publish_sink.h"

#include "ua/provider/modules/video_source_factory.h"

std::unique_ptr<PublishSink> PublishSink::Create(VideoSourceFactory* factory, bool is_screencast) {
  LocalVideoSource* source = factory->CreateLocalVideoSource(is_screencast);
  // Checked before construction, so that OnFrame and the destructor can use `source_` without a
  // null test.
  if (!source) return nullptr;
  return std::unique_ptr<PublishSink>(new PublishSink(factory, source));
}

PublishSink::PublishSink(VideoSourceFactory* factory, LocalVideoSource* source)
    : factory_(factory), source_(source) {
  SinkWants wants;
  wants.frame_type = RawVideoType::kI420;
  SetWants(wants);
}

PublishSink::~PublishSink() { factory_->DestroyVideoSource(source_); }

void PublishSink::OnFrame(const RawVideoFrame& frame) {
  // The source takes four strides; the frame's `reserved` fills the last.
  const int32_t strides[4] = {frame.source_strides[0], frame.source_strides[1],
                              frame.source_strides[2], frame.reserved};
  source_->DeliverFrame(frame.data, frame.data_length, frame.width, frame.height, strides,
                        frame.type, frame.timestamp_ms, frame.rotation);
}
