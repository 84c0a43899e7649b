#ifndef UA_RECORDER_SDK_RECORDER_FACTORIES_H_
#define UA_RECORDER_SDK_RECORDER_FACTORIES_H_

// Hands the SDK core the recorders of this directory: the audio file
// recorder over both inner taps of the process's audio device, and the media
// file recorder. Called by the program before the SDK core is made.
void InstallSdkRecorders();

#endif  // UA_RECORDER_SDK_RECORDER_FACTORIES_H_
