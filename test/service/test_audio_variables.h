#ifndef TEST_SERVICE_TEST_AUDIO_VARIABLES_H_
#define TEST_SERVICE_TEST_AUDIO_VARIABLES_H_

namespace kiv_test {

// What KivRtcCoreServiceWithTestAudio reads when its provider makes the peer
// connection factory: a WAV file it plays as the microphone of the whole
// voice engine (the transmit mixer's file, channel -1, looped), and a file
// it writes the device's subscribe tap to (raw 16-bit mono at the rate
// written, once, to the same name with ".rate" added).
constexpr char kTestAudioMicrophoneVariable[] = "KIV_TEST_AUDIO_MICROPHONE";
constexpr char kTestAudioTapVariable[] = "KIV_TEST_AUDIO_TAP";
// A path whose encoders record their input: the k-th encoder the engine
// makes (from 0) appends each 10 ms it is given, raw 16-bit interleaved, to
// "<path>.<k>", and writes "<rate> <channels>" to "<path>.<k>.format" first.
// The encoders are the built-in ones, each wrapped.
constexpr char kTestAudioEncoderInputVariable[] = "KIV_TEST_AUDIO_ENCODER_INPUT";
// The same for the decoders: the k-th decoder appends what it writes
// (decoded packets, its own concealment) at its rate and channels.
constexpr char kTestAudioDecoderOutputVariable[] = "KIV_TEST_AUDIO_DECODER_OUTPUT";
// A file the switches of the call's audio processing module are appended to
// while an encoder is given audio, one line each time they change:
// "ec=E aecm=M agc=A ns=N hpf=H" (each 0 or 1: the echo canceller, mobile
// echo control, gain control, noise suppression, high-pass filter).
constexpr char kTestAudioProcessingSwitchesVariable[] = "KIV_TEST_AUDIO_PROCESSING_SWITCHES";
// A directory /tmp/<run>/<name>: the service turns the audio dump switch on
// and runs in a mount namespace of its own in which that directory is /tmp
// (so its fixed dump names meet no other process's) and /tmp/<run> is still
// the run's directory.
constexpr char kTestAudioDumpTmpVariable[] = "KIV_TEST_AUDIO_DUMP_TMP";

}  // namespace kiv_test

#endif  // TEST_SERVICE_TEST_AUDIO_VARIABLES_H_
