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

}  // namespace kiv_test

#endif  // TEST_SERVICE_TEST_AUDIO_VARIABLES_H_
