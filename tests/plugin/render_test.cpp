// Render and smart render through the stand-in host, against the engine's
// own processing of the same frame.
#include <cstring>
#include <set>
#include <vector>
#include <thread>

#include "core/engine_lock.h"
#include "core/frame_buffer.h"
#include "core/pixel_transfer.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "plugin/plugin_data.h"
#include "plugin/render.h"
#include "settings/prefs.h"
#include "tests/failing_nothrow_new.h"
#include "tests/plugin/plugin_test_host.h"
#include "tools/standin_host/driver/sh_layouts.h"

namespace {

// 45 is eleven groups of four plus one, so every row ends with a single leftover pixel.
constexpr int32_t kWidth = 45;  // not a multiple of four: the vector code's remainder runs too
constexpr int32_t kHeight = 23;

struct Case {
  const char* host;
  SHLayout layout;
  FBPixFormat format;
  bool smart;
};

// Each row pairs a host with a layout and its matching engine format. "ame " keeps a trailing
// space because code() reads exactly four characters.
const Case kCases[] = {
    {"FXTC", kSHLayoutARGB8, kFBPixFormatBGRA, false},   {"FXTC", kSHLayoutARGB8, kFBPixFormatBGRA, true},
    {"FXTC", kSHLayoutARGB16, kFBPixFormat16ARGB, false}, {"FXTC", kSHLayoutARGB16, kFBPixFormat16ARGB, true},
    {"FXTC", kSHLayoutARGBFloat, kFBPixFormatFloatARGB, true},
    {"PPro", kSHLayoutBGRA8, kFBPixFormat32ARGB, false},  {"PPro", kSHLayoutBGRA8, kFBPixFormat32ARGB, true},
    {"PPro", kSHLayoutBGRAFloat, kFBPixFormatFloatBGRA, true},
    {"PPro", kSHLayoutVUYA8, kFBPixFormatYCbCr8, true},   {"PPro", kSHLayoutVUYAFloat, kFBPixFormatYCbCrFloat, true},
    {"PPro", kSHLayoutPProARGBFloat, kFBPixFormatFloatARGB, true}, {"PPro", kSHLayoutARGB8, kFBPixFormatBGRA, true},
    {"FXTC", kSHLayoutARGBFloat, kFBPixFormatFloatARGB, false},
    {"ame ", kSHLayoutARGB16, kFBPixFormat16ARGB, false},
};

// Reads exactly s[0] to s[3], so every host string must have at least four characters.
uint32_t code(const char* s) { return QVFourCC({s[0], s[1], s[2], s[3], 0}); }

// The index argument goes straight to SHMakeTestImage. The image is then converted into a frame of
// the requested layout, so every layout starts from the same picture.
SHFrame inputFrame(SHLayout layout, int32_t index = 0, int32_t width = kWidth, int32_t height = kHeight) {
  SHImage image;
  SHMakeTestImage(width, height, 16, index, &image);
  SHFrame f;
  SHMakeFrame(layout, width, height, 24, &f);
  SHImageToFrame(image, &f);
  return f;
}

// Fills every byte of the frame with 0x5A, row padding included. A byte still holding 0x5A after a
// render was never written, and samePixels against a fresh outputFrame proves that nothing was
// written.
SHFrame outputFrame(SHLayout layout, int32_t width = kWidth, int32_t height = kHeight) {
  SHFrame f;
  SHMakeFrame(layout, width, height, 8, &f);
  std::memset(f.world.data, 0x5A, size_t(f.world.row_bytes) * size_t(height));
  return f;
}

// The pixels of two frames, row by row, without their padding.
bool samePixels(const SHFrame& a, const SHFrame& b) {
  // Only width times bytes-per-pixel is compared per row, so padding is ignored. For example, 45
  // pixels of a 4-byte layout compare 180 bytes. The size is taken from a alone, so both frames
  // must share a layout and size.
  size_t bytes = size_t(a.world.width) * size_t(SHGetLayoutInfo(a.layout).bytes_per_pixel);
  for (int32_t y = 0; y < a.world.height; ++y) {
    const uint8_t* ra = static_cast<const uint8_t*>(a.world.data) + size_t(y) * size_t(a.world.row_bytes);
    const uint8_t* rb = static_cast<const uint8_t*>(b.world.data) + size_t(y) * size_t(b.world.row_bytes);
    if (std::memcmp(ra, rb, bytes) != 0) return false;
  }
  return true;
}

// True when every pixel of out carries the alpha of the same pixel of in, bit
// for bit; varied is set when the input's alpha takes more than two values.
bool alphaKept(const SHFrame& in, const SHFrame& out, bool* varied) {
  // Gives alpha's byte offset and byte size within one pixel, for each layout.
  struct Alpha {
    SHLayout layout;
    size_t offset, size;  // where alpha sits in a pixel
  };
  // ARGB layouts keep alpha first, at offset 0. BGRA and VUYA keep it last: at 3 for one-byte
  // channels and at 12 for three 4-byte float channels ahead of it.
  const Alpha where[] = {{kSHLayoutARGB8, 0, 1},     {kSHLayoutARGB16, 0, 2},    {kSHLayoutARGBFloat, 0, 4},
                         {kSHLayoutBGRA8, 3, 1},     {kSHLayoutBGRAFloat, 12, 4}, {kSHLayoutVUYA8, 3, 1},
                         {kSHLayoutVUYAFloat, 12, 4}, {kSHLayoutPProARGBFloat, 0, 4}};
  const Alpha* a = nullptr;
  for (const Alpha& w : where) {
    if (w.layout == in.layout) a = &w;
  }
  // A layout missing from the table counts as a failure rather than a pass.
  if (!a) return false;
  const size_t bpp = size_t(SHGetLayoutInfo(in.layout).bytes_per_pixel);
  // Collects every distinct alpha byte pattern of the input, so the caller can tell whether more
  // than two values were present.
  std::set<std::vector<uint8_t>> seen;
  for (int32_t y = 0; y < in.world.height; ++y) {
    const uint8_t* ri = static_cast<const uint8_t*>(in.world.data) + size_t(y) * size_t(in.world.row_bytes);
    const uint8_t* ro = static_cast<const uint8_t*>(out.world.data) + size_t(y) * size_t(out.world.row_bytes);
    for (int32_t x = 0; x < in.world.width; ++x) {
      const uint8_t* pi = ri + size_t(x) * bpp + a->offset;
      // A byte comparison, so float alpha must be identical in every bit, not merely close.
      if (std::memcmp(pi, ro + size_t(x) * bpp + a->offset, a->size) != 0) return false;
      seen.insert(std::vector<uint8_t>(pi, pi + a->size));
    }
  }
  *varied = seen.size() > 2;
  return true;
}

// A correction in sections that no slider mirrors, so the host's slider
// values (all at their defaults) leave it as it is.
VL_SettingsStruct strongCorrection() {
  // Starts from the defaults. For levels, CMY and Y'CbCr it sets both the section switch and the
  // enable of that section's first entry.
  VL_SettingsStruct s = DefaultSettings();
  s.levelsEnable = 1;
  s.levels[0].enable = 1;
  s.levels[0].inblackpt = 0.06f;
  s.levels[0].ingraypt = 0.42f;
  s.levels[0].outwhitept = 0.93f;
  s.cmyEnable = 1;
  s.cmy[0].enable = 1;
  s.cmy[0].channel[0].gain = 1.3f;
  s.ycbcrEnable = 1;
  s.ycbcr[0].enable = 1;
  s.ycbcr[0].gamma = 0.85f;
  return s;
}

// What the engine makes of the frame, processed directly.
SHFrame engineRender(const SHFrame& input, FBPixFormat format, VL_SettingsStruct settings, bool hostListed) {
  // For a listed host, writes the same linearization fields that the preference test reads back
  // from the plug-in's copy: linearization on, black and white log points of 0 and 255. The gamma
  // is copied in as raw bits, so the reference gets that exact float.
  if (hostListed) {
    settings.linearizationOn = 1;
    settings.linearizeVideoGamma = settings.linearizeLog = 0;
    settings.linearizeSelector3 = settings.linearizeSelector4 = 0;
    uint32_t gammaBits = 0x3F51745C;
    std::memcpy(&settings.linearizationGamma, &gammaBits, 4);
    settings.logBlackPoint = 0;
    settings.logWhitePoint = 255;
  }
  SHFrame out = outputFrame(input.layout, input.world.width, input.world.height);
  // VL_UpdateProcessingTables builds engine-wide tables that ProcessImage then reads. The guard
  // holds the lock across both calls so no other render can replace the tables in between.
  VL_EngineLockGuard engine;
  EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&settings));
  FBFrameStruct* frame = nullptr;
  // The pixels pass through a planar float buffer. They are transferred in using the case's
  // format, processed in place with the same frame as source and destination, then transferred
  // back out using that format.
  EXPECT_EQ(FBCreateRGBFrameBuffer(uint32_t(input.world.width), uint32_t(input.world.height), &frame,
                                   kFBPixFormatPlanarFloat),
            kQVNoErr);
  FBTransferPixToFBFrame(input.world.data, uint32_t(input.world.row_bytes), 0, format, frame, 1, nullptr);
  EXPECT_EQ(kQVNoErr, ProcessImage(frame, frame, 0, 0));
  FBTransferFBFrameToPix(frame, out.world.data, uint32_t(out.world.row_bytes), format, 1, nullptr);
  // The input's alpha is copied straight over the output's afterwards. The reference therefore
  // keeps alpha bit for bit, which is what alphaKept checks on the plug-in's output.
  FBTransferPixAlphaToPixAlpha(input.world.data, uint32_t(input.world.row_bytes), out.world.data,
                               uint32_t(out.world.row_bytes), uint32_t(input.world.width),
                               uint32_t(input.world.height), format, 1, nullptr);
  // The returned frame owns its own memory from outputFrame, so the buffer can be freed here.
  FBDisposeFrameBuffer(frame);
  return out;
}

TEST(PluginRender, DefaultCorrectionReturnsTheInputAtEveryDepth) {
  for (const Case& c : kCases) {
    // Every other case must hand back the input when the settings are the defaults.
    if (c.layout == kSHLayoutVUYA8) continue;  // 8-bit Y'CbCr cannot carry every colour back unchanged
    PluginTestHost t(code(c.host));
    SHFrame in = inputFrame(c.layout), out = outputFrame(c.layout);
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, c.smart), kHINoErr) << c.host << SHGetLayoutInfo(c.layout).name;
    // VUYA float is judged through 16-bit images, allowing 2 per sample, instead of byte for byte.
    if (c.layout == kSHLayoutVUYAFloat) {
      SHImage a, b;
      SHFrameToImage(in, 16, &a);
      SHFrameToImage(out, 16, &b);
      for (size_t i = 0; i < a.samples.size(); ++i) ASSERT_NEAR(a.samples[i], b.samples[i], 2) << i;
    } else {
      EXPECT_TRUE(samePixels(in, out)) << c.host << " " << SHGetLayoutInfo(c.layout).name << " smart " << c.smart;
    }
  }
}

// Every layout and depth: the engine's own pixels, and the input's alpha kept bit for bit.
TEST(PluginRender, PixelsMatchTheEnginesOwnProcessing) {
  // Each case uses a fresh host, the strong correction and input picture index 2, then compares
  // the result with engineRender on the same record.
  for (const Case& c : kCases) {
    PluginTestHost t(code(c.host));
    VL_SettingsStruct s = strongCorrection();
    t.setSettings(s);
    SHFrame in = inputFrame(c.layout, 2), out = outputFrame(c.layout);
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, c.smart), kHINoErr);
    // hostListed is true only for the FXTC cases, so the reference applies the linearization for
    // those and not for PPro or "ame ".
    SHFrame expected = engineRender(in, c.format, s, std::strcmp(c.host, "FXTC") == 0);
    EXPECT_TRUE(samePixels(expected, out)) << c.host << " " << SHGetLayoutInfo(c.layout).name << " smart " << c.smart;
    // Rules out a vacuous pass in which both the plug-in and the reference leave the picture
    // unchanged.
    EXPECT_FALSE(samePixels(in, out)) << "the correction shows";
    bool varied = false;
    EXPECT_TRUE(alphaKept(in, out, &varied)) << c.host << " " << SHGetLayoutInfo(c.layout).name;
    // Needs more than two distinct alpha values, so alpha rebuilt as only two levels could not
    // pass.
    EXPECT_TRUE(varied) << "the test picture carries varied alpha";
  }
}

// The tables stand for the last record built; an unchanged record in the
// same sequence and load uses them as they are.
TEST(PluginRender, TablesAreRebuiltOnlyWhenTheRecordChanges) {
  // The first render builds the tables for s. Default tables are then built outside the plug-in.
  PluginTestHost t;
  VL_SettingsStruct s = strongCorrection();
  t.setSettings(s);
  SHFrame in = inputFrame(kSHLayoutARGB8), first = outputFrame(kSHLayoutARGB8);
  ASSERT_EQ(SHRender(&t.host, in, &first, 0, false), kHINoErr);
  {
    // Someone else's tables, behind the plug-in's back.
    VL_EngineLockGuard engine;
    // Replaces the engine's tables with ones built from the defaults, without going through the
    // plug-in.
    VL_SettingsStruct other = DefaultSettings();
    EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&other));
  }
  SHFrame second = outputFrame(kSHLayoutARGB8);
  ASSERT_EQ(SHRender(&t.host, in, &second, 0, false), kHINoErr);
  // If the plug-in did not rebuild, it renders with the default tables and gives back the input.
  // Equality here is the evidence that the unchanged record caused no rebuild.
  EXPECT_TRUE(samePixels(second, in)) << "the unchanged record did not rebuild the tables";
  // Changing one levels field makes the record differ, so the third render must rebuild and match
  // the engine's processing of the new record.
  s.levels[0].outwhitept = 0.8f;
  t.setSettings(s);
  SHFrame third = outputFrame(kSHLayoutARGB8);
  ASSERT_EQ(SHRender(&t.host, in, &third, 0, false), kHINoErr);
  EXPECT_TRUE(samePixels(third, engineRender(in, kFBPixFormatBGRA, s, true)));
}

// The tables are kept only for the same sequence, the same load of the code
// and the same record: another sequence with an equal record, or tables
// built by another load, rebuild them.
TEST(PluginRender, AnotherSequenceOrAnotherLoadRebuildsTheTables) {
  // Pass 0 tries a second sequence whose record is equal; pass 1 tries a build code from another
  // load.
  for (int which = 0; which < 2; ++which) {
    PluginTestHost t;
    VL_SettingsStruct s = strongCorrection();
    t.setSettings(s);
    SHFrame in = inputFrame(kSHLayoutARGB8), first = outputFrame(kSHLayoutARGB8);
    ASSERT_EQ(SHRender(&t.host, in, &first, 0, false), kHINoErr);
    // SequenceSetup puts a new instance into t.host.sequence_data, so the first one is kept here
    // to be restored later.
    HIHandle sequenceA = t.host.sequence_data;
    if (which == 0) {
      // A second instance whose last-build copy equals the record.
      ASSERT_EQ(SHSendCommand(&t.host, kHICmdSequenceSetup), kHINoErr);
      // settingsCopy holds a handle stored as an integer, so it is turned back into a handle
      // through uintptr_t.
      auto* seqA = static_cast<VLSeqData*>(HILockHandle(sequenceA));
      auto* seqB = static_cast<VLSeqData*>(HILockHandle(t.host.sequence_data));
      auto copyA = reinterpret_cast<HIHandle>(uintptr_t(seqA->settingsCopy));
      auto copyB = reinterpret_cast<HIHandle>(uintptr_t(seqB->settingsCopy));
      // Copies A's last-build record into B's, so the only thing that differs is the sequence.
      std::memcpy(HILockHandle(copyB), HILockHandle(copyA), sizeof(VL_SettingsStruct));
      HIUnlockHandle(copyA);
      HIUnlockHandle(copyB);
      HIUnlockHandle(sequenceA);
      HIUnlockHandle(t.host.sequence_data);
    } else {
      auto* g = static_cast<VLGlobalData*>(HILockHandle(t.host.global_data));
      g->lastBuildCode ^= 0x10;  // as if another load of the plug-in had built them
      HIUnlockHandle(t.host.global_data);
    }
    {
      // Default tables built outside the plug-in, as in the previous test. Only a rebuild can
      // bring the correction back.
      VL_EngineLockGuard engine;
      VL_SettingsStruct other = DefaultSettings();
      EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(&other));
    }
    SHFrame second = outputFrame(kSHLayoutARGB8);
    ASSERT_EQ(SHRender(&t.host, in, &second, 0, false), kHINoErr);
    // Matching the first render means the tables were rebuilt for s, even though the record was
    // equal.
    EXPECT_TRUE(samePixels(second, first)) << (which == 0 ? "another sequence" : "another load");
    if (which == 0) {
      // Disposes of instance B, then restores A so that the host's teardown finds the instance it
      // created.
      SHSendCommand(&t.host, kHICmdSequenceSetdown);
      t.host.sequence_data = sequenceA;
    }
  }
}

// VL_ByteSwapSettings reverses the record's byte order. The plug-in must render the reversed
// record exactly as it renders the native one, in both render paths.
TEST(PluginRender, ByteReversedRecordRendersLikeItsNativeTwin) {
  PluginTestHost t;
  VL_SettingsStruct s = strongCorrection();
  SHFrame in = inputFrame(kSHLayoutARGB8), native = outputFrame(kSHLayoutARGB8), reversed = outputFrame(kSHLayoutARGB8);
  for (bool smart : {false, true}) {
    t.setSettings(s);
    ASSERT_EQ(SHRender(&t.host, in, &native, 0, smart), kHINoErr);
    VL_SettingsStruct r = s;
    VL_ByteSwapSettings(&r);
    t.setSettings(r);
    ASSERT_EQ(SHRender(&t.host, in, &reversed, 0, smart), kHINoErr);
    EXPECT_TRUE(samePixels(native, reversed)) << smart;
  }
}

TEST(PluginRender, AShortSettingsValueRendersTheDefaultsAndIsLeftAlone) {
  // A 1000-byte value of 0x11 is stored as the settings parameter at index 1. Each render must
  // give back the input unchanged and leave those bytes exactly as they were.
  PluginTestHost t;
  std::vector<uint8_t> bytes(1000, 0x11);
  SHSetArbValue(&t.host, t.index(1), SHHandleFromBytes(bytes.data(), bytes.size()));
  SHFrame in = inputFrame(kSHLayoutARGB16), out = outputFrame(kSHLayoutARGB16);
  for (bool smart : {false, true}) {
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, smart), kHINoErr);
    EXPECT_TRUE(samePixels(in, out));
    EXPECT_EQ(SHHandleBytes(t.settingsHandle()), bytes);
  }
}

TEST(PluginRender, AnUnknownPixelFormatIsAnErrorAndTheOutputStaysAsItWas) {
  // Both worlds carry a pixel format that matches no layout. Each render must return the
  // unrecognized-type error and leave the output identical to a fresh 0x5A frame.
  for (const char* host : {"FXTC", "PPro"}) {
    PluginTestHost t(code(host));
    SHFrame in = inputFrame(kSHLayoutARGB8), out = outputFrame(kSHLayoutARGB8);
    in.world.pixel_format = out.world.pixel_format = 0x12345678;
    SHFrame untouched = outputFrame(kSHLayoutARGB8);
    for (bool smart : {false, true}) {
      EXPECT_EQ(SHRender(&t.host, in, &out, 0, smart), kHIErrUnrecognizedParamType) << host << smart;
      EXPECT_TRUE(samePixels(out, untouched));
    }
  }
}

// Without the world suite the area is the input's extent hint with its left
// edge rounded down to 16 pixels; a different output hint is cleared first.
TEST(PluginRender, ClassicRenderUsesTheExtentHintWithinBothWorlds) {
  // The first render, with no extent hint, gives the full corrected frame that the partial render
  // is compared against.
  PluginTestHost t(QVFourCC("PPro"));
  t.setSettings(strongCorrection());
  const int32_t w = 80, h = 12;
  SHFrame in = inputFrame(kSHLayoutBGRA8, 1, w, h);
  SHFrame full = outputFrame(kSHLayoutBGRA8, w, h);
  ASSERT_EQ(SHRender(&t.host, in, &full, 0, false), kHINoErr);
  // The right and bottom edges reach past the 80 by 12 worlds, so the area is clipped to both
  // worlds.
  in.world.extent_hint = HIRect{37, 2, w + 50, h + 9};  // reaches past both worlds
  SHFrame part = outputFrame(kSHLayoutBGRA8, w, h);
  ASSERT_EQ(SHRender(&t.host, in, &part, 0, false), kHINoErr);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* a = static_cast<const uint8_t*>(full.world.data) + size_t(y) * size_t(full.world.row_bytes);
    const uint8_t* b = static_cast<const uint8_t*>(part.world.data) + size_t(y) * size_t(part.world.row_bytes);
    for (int32_t x = 0; x < w; ++x) {
      // A left edge of 37 rounded down to a multiple of 16 gives 32, and the top is 2. Clipping
      // then carries the area to the last column and row.
      bool inside = y >= 2 && x >= 32;
      if (inside) {
        ASSERT_EQ(std::memcmp(a + 4 * x, b + 4 * x, 4), 0) << x << "," << y;
      } else {
        // The output's own hint differed from the input's, so it was cleared to zero before the
        // area was rendered.
        ASSERT_EQ(b[4 * x] | b[4 * x + 1] | b[4 * x + 2] | b[4 * x + 3], 0) << x << "," << y;
      }
    }
  }
  // An output hint equal to the input's: nothing outside the area is touched.
  SHFrame same = outputFrame(kSHLayoutBGRA8, w, h);
  // With equal hints no clearing happens, so the 0x5A fill must survive outside the area.
  same.world.extent_hint = in.world.extent_hint;
  ASSERT_EQ(SHRender(&t.host, in, &same, 0, false), kHINoErr);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* b = static_cast<const uint8_t*>(same.world.data) + size_t(y) * size_t(same.world.row_bytes);
    // Rows 0 and 1 are checked across their whole width; later rows only in columns 0 to 31.
    for (int32_t x = 0; x < (y < 2 ? w : 32); ++x) ASSERT_EQ(b[4 * x], 0x5A) << x << "," << y;
  }
}

TEST(PluginRender, ConcurrentRendersGiveTheSerialPixels) {
  // Eight 64 by 33 frames are rendered one at a time as the reference, then again with classic and
  // smart renders running together.
  PluginTestHost t;
  t.setSettings(strongCorrection());
  const int32_t frames = 8;
  std::vector<SHFrame> inputs, serial, classic, smart;
  for (int32_t i = 0; i < frames; ++i) {
    inputs.push_back(inputFrame(kSHLayoutARGB16, i, 64, 33));
    serial.push_back(outputFrame(kSHLayoutARGB16, 64, 33));
    classic.push_back(outputFrame(kSHLayoutARGB16, 64, 33));
    smart.push_back(outputFrame(kSHLayoutARGB16, 64, 33));
  }
  for (int32_t i = 0; i < frames; ++i) ASSERT_EQ(SHRender(&t.host, inputs[size_t(i)], &serial[size_t(i)], 0, true), kHINoErr);
  // Renders and smart renders from several host threads at once.
  HIError a = kHINoErr, b = kHINoErr;
  // The two threads drive the same host and settings at the same time, one with classic renders
  // and one with smart renders.
  std::thread one([&] { a = SHRenderConcurrently(&t.host, inputs, &classic, 0, false, 3); });
  std::thread two([&] { b = SHRenderConcurrently(&t.host, inputs, &smart, 0, true, 3); });
  one.join();
  two.join();
  EXPECT_EQ(a, kHINoErr);
  EXPECT_EQ(b, kHINoErr);
  for (int32_t i = 0; i < frames; ++i) {
    // Every frame from both concurrent runs must match its serial render byte for byte.
    EXPECT_TRUE(samePixels(serial[size_t(i)], classic[size_t(i)])) << i;
    EXPECT_TRUE(samePixels(serial[size_t(i)], smart[size_t(i)])) << i;
  }
}

TEST(PluginRender, HostPixelWordsFollowTheAdjustHostPixelsPreference) {
  // Each row gives a host, the preference's list of creator codes, and the linearizationOn value
  // expected in the sequence's last-build copy. PPro is on only when the list names it.
  struct Listing {
    const char* host;
    const char* listed;
    uint32_t expected;
  } cases[] = {{"FXTC", "FXTC", 1}, {"PPro", "FXTC PPro", 1}, {"PPro", "", 0}, {"PPro", "FXTC", 0}};
  for (const Listing& c : cases) {
    PluginTestHost t(code(c.host));
    // Writes the global preference directly. snprintf truncates the list to the buffer and
    // terminates it.
    std::snprintf(gPrefsSettings.adjustHostPixels, sizeof gPrefsSettings.adjustHostPixels, "%s", c.listed);
    SHFrame in = inputFrame(kSHLayoutARGB8), out = outputFrame(kSHLayoutARGB8);
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, true), kHINoErr);
    // After a smart render, reads the record that the plug-in last built from, through the
    // sequence's settingsCopy handle.
    auto* seq = static_cast<VLSeqData*>(HILockHandle(t.host.sequence_data));
    auto* copy = static_cast<const VL_SettingsStruct*>(
        HILockHandle(reinterpret_cast<HIHandle>(uintptr_t(seq->settingsCopy))));
    EXPECT_EQ(copy->linearizationOn, c.expected) << c.host << " listed " << c.listed;
    if (c.expected) {
      EXPECT_EQ(copy->logWhitePoint, 255u);
    }
    HIUnlockHandle(reinterpret_cast<HIHandle>(uintptr_t(seq->settingsCopy)));
    HIUnlockHandle(t.host.sequence_data);
  }
  // Restores the default preferences, so later tests do not inherit the last list written here,
  // which is "FXTC".
  PFLoadDefaultPreferences(&gPrefsSettings);
}

TEST(PluginRender, AFrameThatCannotBeMadeIsAnErrorAndTheOutputStaysAsItWas) {
  for (const char* host : {"FXTC", "PPro"}) {
    PluginTestHost t(code(host));
    // The per-allocation cap makes every render fail with the memory error while the output keeps
    // its 0x5A fill.
    t.host.config.max_allocation = 4096;  // the settings and sequence data fit, a working frame does not
    SHLayout layout = std::strcmp(host, "FXTC") == 0 ? kSHLayoutARGB8 : kSHLayoutBGRA8;
    SHFrame in = inputFrame(layout), out = outputFrame(layout), untouched = outputFrame(layout);
    for (bool smart : {false, true}) {
      EXPECT_EQ(SHRender(&t.host, in, &out, 0, smart), kHIErrOutOfMemory) << host << smart;
      EXPECT_TRUE(samePixels(out, untouched));
    }
    // The cap is lifted before t goes out of scope, so nothing after the checks is held to 4096
    // bytes.
    t.host.config.max_allocation = UINT64_MAX;
  }
}

TEST(PluginRender, HostMemoryRefusesASizeThatWouldWrap) {
  // Expects nullptr both for a size near the 32-bit limit and for null global data.
  VLGlobalData g{};
  g.hostCreator = QVFourCC("PPro");
  EXPECT_EQ(AllocateMemoryPointer(0xFFFFFFF0u, "Frame Buffer", &g, nullptr), nullptr);
  EXPECT_EQ(AllocateMemoryPointer(64, "Frame Buffer", nullptr, nullptr), nullptr);
}

// Tables that cannot be built fail the render with the memory error and leave
// the output as it was; nothing is marked as built, so the next render builds
// them and gives the correction.
TEST(PluginRender, TablesThatCannotBeBuiltFailTheRenderAndAreTriedAgain) {
  for (bool smart : {false, true}) {
    PluginTestHost t;
    VL_SettingsStruct s = strongCorrection();
    // The field differs between the two passes, so neither record matches tables built earlier in
    // the run.
    s.levels[0].inwhitept = smart ? 0.9f : 0.95f;  // a record no earlier test built
    t.setSettings(s);
    SHFrame in = inputFrame(kSHLayoutARGB8), out = outputFrame(kSHLayoutARGB8), untouched = outputFrame(kSHLayoutARGB8);
    {
      // The table build's working copy of the frame block is the one allocation of its size.
      FailNothrowAllocations fail(sizeof(VLFrameSettings), sizeof(VLFrameSettings));
      // The forced failure is scoped to this one render. The render must return the memory error
      // and write nothing.
      EXPECT_EQ(SHRender(&t.host, in, &out, 0, smart), kHIErrOutOfMemory) << smart;
    }
    EXPECT_TRUE(samePixels(out, untouched)) << smart;
    // The retry outside the scope must succeed and give the engine's own correction, which shows
    // that the failed build left nothing marked as built.
    ASSERT_EQ(SHRender(&t.host, in, &out, 0, smart), kHINoErr);
    EXPECT_TRUE(samePixels(out, engineRender(in, kFBPixFormatBGRA, s, true))) << smart;
  }
}

// The host's own answer to the pixel-format question decides the format; a
// host that fails the question fails the render with its error.
namespace fake_host {
// Set by the test before each case. They decide what the fake host's format query writes and
// returns.
HIError answerError = kHINoErr;
uint32_t answerFormat = 0;
bool answers = true;  // false: the host returns without setting the format
// Shared by the world suite and the pixel-format suite, so either route gives the same answer.
HIError getPixelFormat(const HIWorld*, uint32_t* format) {
  if (answers) *format = answerFormat;
  return answerError;
}
HIError addFormat(HIEffectRef, uint32_t) { return kHINoErr; }
HIError clearFormats(HIEffectRef) { return kHINoErr; }
const HIWorldSuite2 kWorld = {getPixelFormat};
const HIPixelFormatSuite1 kPixelFormat = {clearFormats, addFormat, getPixelFormat};
// Hands out the world suite for kHISuiteWorld and the pixel-format suite for any other name, and
// always reports success.
HIError acquire(const char* name, int32_t, const void** suite) {
  *suite = std::strcmp(name, kHISuiteWorld) == 0 ? static_cast<const void*>(&kWorld) : &kPixelFormat;
  return kHINoErr;
}
HIError release(const char*, int32_t) { return kHINoErr; }
const HIBasicSuite kBasic = {acquire, release};
}  // namespace fake_host

TEST(PluginRender, TheHostsPixelFormatAnswerIsChecked) {
  // Each row gives the fake answer and the expected result. The host's error is passed through
  // unchanged. FXTC with no answer is an unrecognized-type error, while PPro with no answer is
  // 8-bit BGRA at 4 bytes.
  struct Answer {
    const char* host;
    bool answers;
    HIError error;
    uint32_t hostFormat;
    HIError want;
    FBPixFormat format;
    int32_t bytes;
  } cases[] = {
      {"FXTC", true, kHINoErr, kHIPixelFormatARGB16, kHINoErr, kFBPixFormat16ARGB, 8},
      {"FXTC", true, kHINoErr, kHIPixelFormatARGBFloat, kHINoErr, kFBPixFormatFloatARGB, 16},
      {"FXTC", true, kHIErrBadCallbackParam, kHIPixelFormatARGB8, kHIErrBadCallbackParam, 0, 0},
      {"FXTC", false, kHINoErr, 0, kHIErrUnrecognizedParamType, 0, 0},
      {"PPro", true, kHINoErr, kHIPixelFormatVUYAFloat, kHINoErr, kFBPixFormatYCbCrFloat, 16},
      {"PPro", false, kHINoErr, 0, kHINoErr, kFBPixFormat32ARGB, 4},  // saying nothing means 8-bit BGRA
      {"PPro", true, kHIErrOutOfMemory, kHIPixelFormatBGRA8, kHIErrOutOfMemory, 0, 0},
  };
  for (const Answer& c : cases) {
    fake_host::answers = c.answers;
    fake_host::answerError = c.error;
    fake_host::answerFormat = c.hostFormat;
    // A fresh global block with only the host creator set, so only the creator and the fake suites
    // steer the result.
    VLGlobalData g{};
    g.hostCreator = code(c.host);
    HIWorld world{};
    FBPixFormat format = 0;
    int32_t bytes = 0;
    EXPECT_EQ(c.want, GetPixelFormatAndSize(&world, &g, &fake_host::kBasic, &format, &bytes)) << c.host << c.hostFormat;
    // The format and byte size are checked only when success is expected.
    if (c.want == kHINoErr) {
      EXPECT_EQ(c.format, format) << c.host << c.hostFormat;
      EXPECT_EQ(c.bytes, bytes) << c.host << c.hostFormat;
    }
  }
}

}  // namespace
