/*
 * Plays files and streams into the playout or microphone path and records playout or microphone
 * audio. Calls that take a channel id find the channel through Locate and forward to it. For
 * microphone playback and playout recording, the id -1 selects the shared transmit or output mixer
 * instead. Microphone recording takes no channel: the transmit mixer does the recording, and the
 * capture device is started if it is not already running. It is stopped again only when no channel
 * is sending.
 */
#include "webrtc/voice_engine/voe_file_impl.h"

#include "webrtc/voice_engine/channel.h"

namespace webrtc {

VoEFileImpl::VoEFileImpl(VoiceEngineImpl* engine) : EngineFacet(engine) {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "VoEFileImpl::VoEFileImpl() - ctor");
}

VoEFileImpl::~VoEFileImpl() {
  Trace::Add(kTraceMemory, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "VoEFileImpl::~VoEFileImpl() - dtor");
}

// The 1024 in the parameter sets no limit, since an array parameter is just a pointer in C++; the
// name is read as a null-terminated string.
int VoEFileImpl::StartPlayingFileLocally(int channel, const char file_name_utf8[1024], bool loop,
                                         FileFormats format, float volume_scaling,
                                         int start_point_ms, int stop_point_ms) {
  TraceApiCall("StartPlayingFileLocally(channel=%d, fileNameUTF8[]=%s, loop=%d, format=%d, "
               "volumeScaling=%5.3f, startPointMs=%d, stopPointMs=%d)",
               channel, file_name_utf8, loop, format, volume_scaling, start_point_ms,
               stop_point_ms);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "StartPlayingFileLocally() failed to locate channel");
  if (!owner.channel()) return -1;
  // The channel takes the start point before the volume, the reverse of this method's own order.
  // Integers and floats convert to each other silently, so swapping the two would still compile
  // and would play from the wrong place at the wrong volume.
  return owner.channel()->StartPlayingFileLocally(file_name_utf8, loop, format, start_point_ms,
                                                  volume_scaling, stop_point_ms, nullptr);
}

// Same path as the file version, except that there is no loop option for a stream. This class
// keeps no pointer to the stream; it only passes it to the channel.
int VoEFileImpl::StartPlayingFileLocally(int channel, InStream* stream, FileFormats format,
                                         float volume_scaling, int start_point_ms,
                                         int stop_point_ms) {
  TraceApiCall("StartPlayingFileLocally(channel=%d, stream, format=%d, volumeScaling=%5.3f, "
               "startPointMs=%d, stopPointMs=%d)",
               channel, format, volume_scaling, start_point_ms, stop_point_ms);
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "StartPlayingFileLocally() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StartPlayingFileLocally(stream, format, start_point_ms, volume_scaling,
                                                  stop_point_ms, nullptr);
}

int VoEFileImpl::StopPlayingFileLocally(int channel) {
  TraceApiCall("StopPlayingFileLocally()");
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "StopPlayingFileLocally() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StopPlayingFileLocally();
}

// The result is not a plain yes or no: -1 means that the engine is not initialized or the channel
// is unknown. Testing it for nonzero would take such a failure for a playing file.
int VoEFileImpl::LocalFilePlaying(int channel) {
  if (!CheckInitialized()) return -1;
  voe::VoiceChannelOwner owner = Locate(channel, "StopPlayingFileLocally() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->IsPlayingFileLocally();
}

// The scale goes to the channel unchanged, and -1 is returned when the id matches no channel.
int VoEFileImpl::SetLocalFileVolume(int channel, float scale) {
  voe::VoiceChannelOwner owner = Locate(channel, "StopPlayingFileLocally() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetLocalFileVolume(scale);
}

// Uses a file as microphone input, either for one channel or, with id -1, in the transmit mixer
// that the channels share. Both branches follow the same steps: start the file, then set whether
// the real microphone is mixed in.
int VoEFileImpl::StartPlayingFileAsMicrophone(int channel, const char file_name_utf8[1024],
                                              bool loop, bool mix_with_microphone,
                                              FileFormats format, float volume_scaling) {
  TraceApiCall("StartPlayingFileAsMicrophone(channel=%d, fileNameUTF8=%s, loop=%d, "
               "mixWithMicrophone=%d, format=%d, volumeScaling=%5.3f)",
               channel, file_name_utf8, loop, mix_with_microphone, format, volume_scaling);
  if (!CheckInitialized()) return -1;
  // This test must come before Locate, because -1 stands for the mixer and is not the id of a
  // channel.
  if (channel == -1) {
    TransmitMixer* transmit_mixer = shared_->transmit_mixer();
    // The two zeros are the start and stop points, which this interface does not offer for
    // microphone playback. The volume sits between them, in the same order that the channel uses.
    if (transmit_mixer->StartPlayingFileAsMicrophone(file_name_utf8, loop, format, 0,
                                                     volume_scaling, 0, nullptr) != 0) {
      Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
                 "StartPlayingFileAsMicrophone() failed to start playing file");
      return -1;
    }
    // The mixing choice is applied only after a successful start, so a failed start leaves the
    // mixer's previous choice in place.
    transmit_mixer->SetMixWithMicrophone(mix_with_microphone);
    return 0;
  }
  voe::VoiceChannelOwner owner =
      Locate(channel, "StartPlayingFileAsMicrophone() failed to locate channel");
  if (!owner.channel()) return -1;
  if (owner.channel()->StartPlayingFileAsMicrophone(file_name_utf8, loop, format, 0,
                                                    volume_scaling, 0, nullptr) != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartPlayingFileAsMicrophone() failed to start playing file");
    return -1;
  }
  // As with the mixer, this is reached only when the file has started. The flag belongs to this
  // channel alone and does not touch the mixer's.
  owner.channel()->SetMixWithMicrophone(mix_with_microphone);
  return 0;
}

// The stream version has no loop option; otherwise it chooses between mixer and channel as the
// file version does, and leaves the mixing flag alone when the start fails.
int VoEFileImpl::StartPlayingFileAsMicrophone(int channel, InStream* stream,
                                              bool mix_with_microphone, FileFormats format,
                                              float volume_scaling) {
  TraceApiCall("StartPlayingFileAsMicrophone(channel=%d, stream, mixWithMicrophone=%d, format=%d, "
               "volumeScaling=%5.3f)",
               channel, mix_with_microphone, format, volume_scaling);
  if (!CheckInitialized()) return -1;
  if (channel == -1) {
    TransmitMixer* transmit_mixer = shared_->transmit_mixer();
    if (transmit_mixer->StartPlayingFileAsMicrophone(stream, format, 0, volume_scaling, 0,
                                                     nullptr) != 0) {
      Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
                 "StartPlayingFileAsMicrophone() failed to start playing stream");
      return -1;
    }
    transmit_mixer->SetMixWithMicrophone(mix_with_microphone);
    return 0;
  }
  voe::VoiceChannelOwner owner =
      Locate(channel, "StartPlayingFileAsMicrophone() failed to locate channel");
  if (!owner.channel()) return -1;
  if (owner.channel()->StartPlayingFileAsMicrophone(stream, format, 0, volume_scaling, 0,
                                                    nullptr) != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartPlayingFileAsMicrophone() failed to start playing stream");
    return -1;
  }
  owner.channel()->SetMixWithMicrophone(mix_with_microphone);
  return 0;
}

// Use the id that playback was started with. A file started with -1 runs in the transmit mixer, so
// stopping it on channel 0 would reach a different player and leave it running.
int VoEFileImpl::StopPlayingFileAsMicrophone(int channel) {
  TraceApiCall("StopPlayingFileAsMicrophone(channel=%d)", channel);
  if (!CheckInitialized()) return -1;
  if (channel == -1) return shared_->transmit_mixer()->StopPlayingFileAsMicrophone();
  voe::VoiceChannelOwner owner =
      Locate(channel, "StopPlayingFileAsMicrophone() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StopPlayingFileAsMicrophone();
}

// Like LocalFilePlaying, this can return -1 for a failed check, so compare the result with the
// expected value and do not treat it as a boolean. Mixer and channel are asked separately: a file
// playing in the mixer is not looked for when a channel id is given.
int VoEFileImpl::IsPlayingFileAsMicrophone(int channel) {
  TraceApiCall("IsPlayingFileAsMicrophone(channel=%d)", channel);
  if (!CheckInitialized()) return -1;
  if (channel == -1) return shared_->transmit_mixer()->IsPlayingFileAsMicrophone();
  voe::VoiceChannelOwner owner =
      Locate(channel, "IsPlayingFileAsMicrophone() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->IsPlayingFileAsMicrophone();
}

// Scales the file and not the live microphone. The mixer and each channel are set separately, so a
// scale set with -1 is not passed to any channel here.
int VoEFileImpl::SetMicFileVolume(int channel, float scale) {
  if (channel == -1) return shared_->transmit_mixer()->SetMicFileVolume(scale);
  voe::VoiceChannelOwner owner =
      Locate(channel, "IsPlayingFileAsMicrophone() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->SetMicFileVolume(scale);
}

// With -1 the output mixer records the combined playout; with a channel id only that channel does
// its own recording. The result of either is returned unchanged.
int VoEFileImpl::StartRecordingPlayout(int channel, const char* file_name_utf8,
                                       CodecInst* compression, int max_size_bytes) {
  TraceApiCall("StartRecordingPlayout(channel=%d, fileNameUTF8=%s, compression, maxSizeBytes=%d)",
               channel, file_name_utf8, max_size_bytes);
  if (!CheckInitialized()) return -1;
  if (channel == -1) {
    return shared_->output_mixer()->StartRecordingPlayout(file_name_utf8, compression);
  }
  voe::VoiceChannelOwner owner = Locate(channel, "StartRecordingPlayout() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StartRecordingPlayout(file_name_utf8, compression);
}

// The choice between mixer and channel is the same as for a file, but the audio is written to the
// caller's stream.
int VoEFileImpl::StartRecordingPlayout(int channel, OutStream* stream, CodecInst* compression) {
  TraceApiCall("StartRecordingPlayout(channel=%d, stream, compression)", channel);
  if (!CheckInitialized()) return -1;
  if (channel == -1) return shared_->output_mixer()->StartRecordingPlayout(stream, compression);
  voe::VoiceChannelOwner owner = Locate(channel, "StartRecordingPlayout() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StartRecordingPlayout(stream, compression);
}

// Must be given the id used at the start: a recording begun with -1 belongs to the output mixer,
// and stopping a channel does not end it.
int VoEFileImpl::StopRecordingPlayout(int channel) {
  TraceApiCall("StopRecordingPlayout(channel=%d)", channel);
  if (!CheckInitialized()) return -1;
  if (channel == -1) return shared_->output_mixer()->StopRecordingPlayout();
  voe::VoiceChannelOwner owner = Locate(channel, "StopRecordingPlayout() failed to locate channel");
  if (!owner.channel()) return -1;
  return owner.channel()->StopRecordingPlayout();
}

// Shared last step of both StartRecordingMicrophone versions, which makes sure that the device
// delivers audio for the mixer to record. The caller must have checked that the engine is
// initialized, as this method does not check again.
int VoEFileImpl::StartDeviceRecording() {
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  // A running device, for example one started for a sending channel, is left as it is and counts
  // as success.
  if (adm->Recording()) return 0;
  // The device has to be initialized for recording before it can be started, so a failure here
  // ends the attempt.
  if (adm->InitRecording() != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartRecordingMicrophone() failed to initialize recording");
    return -1;
  }
  if (adm->StartRecording() != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartRecordingMicrophone() failed to start recording");
    return -1;
  }
  return 0;
}

// The mixer is set up before the device, so when capture has to be started the recording is
// already in place for the first audio delivered. If the mixer refuses, the device is not touched.
int VoEFileImpl::StartRecordingMicrophone(const char* file_name_utf8, CodecInst* compression,
                                          int max_size_bytes) {
  TraceApiCall("StartRecordingMicrophone(fileNameUTF8=%s, compression, maxSizeBytes=%d)",
               file_name_utf8, max_size_bytes);
  if (!CheckInitialized()) return -1;
  if (shared_->transmit_mixer()->StartRecordingMicrophone(file_name_utf8, compression) != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartRecordingMicrophone() failed to start recording");
    return -1;
  }
  return StartDeviceRecording();
}

// Records to the caller's stream in the same order as the file version: mixer first, then the
// capture device.
int VoEFileImpl::StartRecordingMicrophone(OutStream* stream, CodecInst* compression) {
  TraceApiCall("StartRecordingMicrophone(stream, compression)");
  if (!CheckInitialized()) return -1;
  if (shared_->transmit_mixer()->StartRecordingMicrophone(stream, compression) == -1) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StartRecordingMicrophone() failed to start recording");
    return -1;
  }
  return StartDeviceRecording();
}

// Stops the device, if nobody else needs it, and then the mixer's recording. A device failure does
// not end the method early: it is kept in result, so the mixer is still told to stop and the
// caller gets -1 afterwards.
int VoEFileImpl::StopRecordingMicrophone() {
  TraceApiCall("StopRecordingMicrophone()");
  if (!CheckInitialized()) return -1;
  int result = 0;
  AudioDeviceModuleImpl* adm = shared_->audio_device();
  // The conditions are tested from left to right, so StopRecording is called only when no channel
  // sends and the device is running. With one channel still sending, capture goes on and only the
  // mixer's recording ends.
  if (shared_->NumOfSendingChannels() == 0 && adm->Recording() && adm->StopRecording() != 0) {
    shared_->SetLastError(10030, kTraceError, "StopRecordingMicrophone() failed to stop recording");
    result = -1;
  }
  // Runs whatever happened to the device. A failure here is traced and returned as -1, without
  // setting a last error in this method.
  if (shared_->transmit_mixer()->StopRecordingMicrophone() != 0) {
    Trace::Add(kTraceError, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
               "StopRecordingMicrophone() failed to stop recording to mixer");
    return -1;
  }
  return result;
}

}  // namespace webrtc
