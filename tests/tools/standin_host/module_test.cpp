// The stand-in host driving the plug-in module it loads with dlopen: the
// life cycle, the project file and a render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/fourcc.h"
#include "platform/host/host_handles.h"
#include "tools/standin_host/driver/sh_host.h"
#include "tools/standin_host/sh_project.h"
#include "tests/scratch_folder.h"

#ifdef VELMORA_PLUGIN_PATH

namespace {

// Sets VELMORA_PREFERENCES to the scratch folder as a side effect, so each effect loaded
// afterwards keeps its preferences there; Loaded calls it with an empty name just for that.
std::string scratch(const char* name) {
  std::string dir = ScratchDir("standin_module");
  setenv("VELMORA_PREFERENCES", dir.c_str(), 1);
  return dir + "/" + name;
}

// Loads the plug-in and starts the effect on a host configured for the signature; the destructor
// stops the effect before unloading it. Failures are EXPECTs, so a test goes on and reports them.
struct Loaded {
  SHHost host;
  explicit Loaded(uint32_t signature = QVFourCC("FXTC")) {
    scratch("");
    host.config = SHConfigForSignature(signature);
    std::string error;
    EXPECT_TRUE(SHLoadPlugin(&host, VELMORA_PLUGIN_PATH, &error)) << error;
    EXPECT_EQ(SHStartEffect(&host), kHINoErr);
  }
  ~Loaded() {
    SHStopEffect(&host);
    SHUnloadPlugin(&host);
  }
  // Reads the parameter with that id at time 0, going through its index in the host's parameter
  // list.
  double value(int32_t id) { return SHValueAt(&host, SHIndexOfId(&host, id), 0); }
};

// For every signature, a full load, start, stop and unload must bring the live handle count back
// to where it began, and each start must offer 124 parameters.
TEST(StandinModule, LifeCycleLeavesNoHandleBehind) {
  int64_t before = HILiveHandleCount();
  for (const char* code : {"FXTC", "PPro", "ame ", "Othr"}) {
    // The braced array holds the four code characters and a terminating zero.
    Loaded t(QVFourCC({code[0], code[1], code[2], code[3], 0}));
    EXPECT_EQ(t.host.params.size(), 124u) << code;
    EXPECT_EQ(t.host.plugin_version, 1603381u);
  }
  EXPECT_EQ(HILiveHandleCount(), before);
}

TEST(StandinModule, ABadModuleIsRefusedWithAMessage) {
  SHHost host;
  std::string error;
  EXPECT_FALSE(SHLoadPlugin(&host, scratch("missing.so"), &error));
  EXPECT_FALSE(error.empty());
}

TEST(StandinModule, ProjectKeepsValuesKeyframesAndTheCorrection) {
  std::string path = scratch("round.vlhp");
  std::vector<uint8_t> settings;
  {
    Loaded t;
    ASSERT_EQ(SHUserSetValue(&t.host, SHIndexOfId(&t.host, 6), 150.0), kHINoErr);
    ASSERT_EQ(SHUserSetValue(&t.host, SHIndexOfId(&t.host, 107), 95.5), kHINoErr);
    // Keyframes 1.0 at time 0 and 2.0 at time 200; the check after loading expects 1.25 at time
    // 50, a quarter of the way between them.
    SHSetKeyframe(&t.host, SHIndexOfId(&t.host, 53), 0, 1.0);
    SHSetKeyframe(&t.host, SHIndexOfId(&t.host, 53), 200, 2.0);
    // The correction's arbitrary-data bytes, captured before saving so the loaded copy can be
    // compared byte for byte.
    settings = SHHandleBytes(t.host.params[size_t(SHIndexOfId(&t.host, 1))].def.u.arb.value);
    std::string error;
    ASSERT_TRUE(SHSaveProject(&t.host, path, &error)) << error;
    EXPECT_NE(t.host.sequence_data, nullptr);  // set up again after flattening
  }
  Loaded t;
  std::string error;
  ASSERT_TRUE(SHLoadProject(&t.host, path, &error)) << error;
  EXPECT_EQ(t.value(6), 150.0);
  EXPECT_EQ(t.value(107), 95.5);
  EXPECT_EQ(t.value(106), 1.0);  // moving a limiter value switched the limiter on
  EXPECT_DOUBLE_EQ(SHValueAt(&t.host, SHIndexOfId(&t.host, 53), 50), 1.25);
  EXPECT_EQ(SHHandleBytes(t.host.params[size_t(SHIndexOfId(&t.host, 1))].def.u.arb.value), settings);
}

TEST(StandinModule, ABadProjectLineSaysWhere) {
  std::string path = scratch("bad.vlhp");
  {
    std::ofstream f(path);
    f << "velmora-host project 1\nvalue 6 150\nvalue 999 1\n";
  }
  Loaded t;
  std::string error;
  EXPECT_FALSE(SHLoadProject(&t.host, path, &error));
  EXPECT_NE(error.find(":3:"), std::string::npos) << error;
  {
    // A file whose first line is not the project header is refused as well.
    std::ofstream f(path);
    f << "something else\n";
  }
  EXPECT_FALSE(SHLoadProject(&t.host, path, &error));
}

TEST(StandinModule, RendersTheDefaultCorrectionUnchanged) {
  Loaded t;
  SHImage image;
  SHMakeTestImage(40, 20, 8, 0, &image);
  // With the default correction, each layout rendered and converted back to 8 bits must match the
  // test image sample for sample.
  for (SHLayout layout : {kSHLayoutARGB8, kSHLayoutARGB16, kSHLayoutARGBFloat}) {
    SHFrame in, out;
    SHMakeFrame(layout, 40, 20, 0, &in);
    SHMakeFrame(layout, 40, 20, 0, &out);
    SHImageToFrame(image, &in);
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, true), kHINoErr);
    SHImage back;
    SHFrameToImage(out, 8, &back);
    EXPECT_EQ(back.samples, image.samples) << SHGetLayoutInfo(layout).name;
  }
}

}  // namespace

#endif
