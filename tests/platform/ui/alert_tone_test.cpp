// The beep under SDL: the alert tone's samples, the tone reaching a sound
// device (SDL's disk driver stands in for one and writes what it is given
// to a file), and silence without a message where no device opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/alert_sound.h"
#include "platform/ui/ui_alert_tone.h"
#include "tests/scratch_folder.h"

namespace {

TEST(AlertTone, IsAShortSineWithSoftEndsAndSilenceAfter) {
  constexpr int32_t kRate = 48000;
  const int32_t length = PLAlertToneSampleCount(kRate);
  EXPECT_EQ(length, 7200);
  EXPECT_EQ(PLAlertToneSampleCount(0), 0);
  std::vector<int16_t> samples(size_t(length) + 100, int16_t(1234));
  PLAlertToneFill(samples.data(), int32_t(samples.size()), kRate);

  // Soft ends: the first and last samples are near zero, the middle reaches the peak.
  EXPECT_LE(std::abs(samples.front()), 100);
  EXPECT_LE(std::abs(samples[size_t(length) - 1]), 100);
  const auto [low, high] = std::minmax_element(samples.begin(), samples.begin() + length);
  EXPECT_NEAR(*high, kPLAlertTonePeak, 20);
  EXPECT_NEAR(*low, -kPLAlertTonePeak, 20);
  EXPECT_TRUE(std::all_of(samples.begin() + length, samples.end(), [](int16_t s) { return s == 0; }));

  // The pitch: rising zero crossings count the cycles.
  int32_t rises = 0;
  for (int32_t i = 1; i < length; ++i) rises += samples[size_t(i) - 1] < 0 && samples[size_t(i)] >= 0;
  EXPECT_NEAR(rises, kPLAlertToneHertz * kPLAlertToneSeconds, 1.0);

  // A buffer shorter than the tone takes its start.
  std::vector<int16_t> part(100);
  PLAlertToneFill(part.data(), int32_t(part.size()), kRate);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), samples.begin()));
}

// Sets an environment variable for the test's time.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AlertTone, ReachesTheSoundDeviceAsItsSamples) {
  const std::string file = MakeScratchFolder("tone") + "/device.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file);
  ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
  ASSERT_TRUE(TKAlertTonePlay());
  EXPECT_TRUE(TKAlertTonePlay()) << "a second beep while the first sounds";
  TKAlertToneClose();

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<int16_t> written(bytes.size() / 2);
  std::copy_n(bytes.data(), written.size() * 2, reinterpret_cast<char*>(written.data()));
  const int32_t length = PLAlertToneSampleCount(44100);
  std::vector<int16_t> tone(size_t(length), 0);
  PLAlertToneFill(tone.data(), length, 44100);
  // The device gets the tone once (the second beep joined the first), after
  // whatever silence it played before.
  const auto start = std::find_if(written.begin(), written.end(), [](int16_t s) { return s != 0; });
  ASSERT_NE(start, written.end()) << "nothing but silence reached the device";
  const auto toneStart = std::find_if(tone.begin(), tone.end(), [](int16_t s) { return s != 0; });
  ASSERT_GE(written.end() - start, tone.end() - toneStart);
  EXPECT_TRUE(std::equal(toneStart, tone.end(), start));
  EXPECT_TRUE(std::all_of(start + (tone.end() - toneStart), written.end(), [](int16_t s) { return s == 0; }));
}

// No audio driver, or a driver that finds no device (ALSA given a
// configuration with none, which it complains about on standard error).
TEST(AlertTone, WithoutASoundDeviceStaysSilentWithoutAnError) {
  const std::string config = MakeScratchFolder("no-device") + "/alsa.conf";
  std::ofstream(config) << "\n";
  ScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
  for (const char* name : {"no-such-driver", "alsa"}) {
    SCOPED_TRACE(name);
    ScopedEnv driver("SDL_AUDIODRIVER", name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TKAlertTonePlay());
    EXPECT_FALSE(TKAlertTonePlay()) << "nor at the next beep";
    TKAlertToneClose();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
