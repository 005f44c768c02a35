/*
 * Sets up what the fuzz targets share: a scratch folder per process that the program's folder
 * variables point into, alerts answered by default, file writes that abort when they fail, PNG CRC
 * repair, and small renders through correction tables or through a host. FZScratchFolder does all
 * of its work in a static initializer on the first call. LLVMFuzzerInitialize runs it before any
 * input, so every later path lands under it. Set-up faults go through fail, which stops the run
 * instead of returning to the target.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame_buffer.h"
#include "core/process_image.h"
#include "core/processing_tables.h"
#include "core/task_pool.h"
#include "platform/alerts.h"
#include "platform/file_contents.h"
#include "platform/file_ref.h"
#include "platform/host/host_signatures.h"

namespace {

PLAlertAnswer answerDefault(const PLAlertRequest&, void*) { return kPLAnswerDefault; }

// Prints to stderr and aborts, so a harness fault is not taken for the result of an input.
void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz target set-up: %s\n", what.c_str());
  std::abort();
}

}  // namespace

void FZQuietAlerts() {
  // Static, so the address handed to PLSetAlertSink stays valid for the program's life.
  static const PLAlertSink sink{answerDefault, nullptr};
  PLSetAlertSink(&sink);
}

const std::string& FZScratchFolder() {
  static const std::string folder = [] {
    const char* temp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp rewrites the six X's in place, so pattern becomes
    // the folder's own path.
    std::string pattern = std::string(temp && temp[0] ? temp : "/tmp") + "/velmora-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) fail("cannot make a scratch folder from " + pattern);
    // Each variable gets a subfolder named by its suffix. XDG_RUNTIME_DIR has an empty suffix, so
    // it gets the scratch folder itself.
    const char* const variables[][2] = {{"VELMORA_PREFERENCES", "/prefs"}, {"VELMORA_TEMP", "/temp"},
                                        {"VELMORA_USER_SUPPORT", "/support"}, {"VELMORA_SYSTEM_SUPPORT", "/system"},
                                        {"VELMORA_DOCUMENTS", "/documents"}, {"XDG_RUNTIME_DIR", ""}};
    for (const auto& v : variables) {
      const std::string folder = pattern + v[1];
      if (PLCreateFolders(folder.c_str()) != kQVNoErr) fail("cannot make " + folder);
      setenv(v[0], folder.c_str(), 1);
    }
    // Alerts and reports of damaged files are expected here by the thousand.
    setenv("VELMORA_LOG", "/dev/null", 1);
    unsetenv("VELMORA_DEBUG_LOG");
    return pattern;
  }();
  return folder;
}

void FZWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  QVStatus status = PLReplaceFileContents(path.c_str(), data, size, 0600);
  // A failed first write is retried once, after making everything before the last slash.
  if (status != kQVNoErr && PLCreateFolders(path.substr(0, path.rfind('/')).c_str()) == kQVNoErr)
    status = PLReplaceFileContents(path.c_str(), data, size, 0600);
  if (status != kQVNoErr) fail("cannot write " + path + " (status " + std::to_string(status) + ")");
}

std::string FZWriteScratchFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = FZScratchFolder() + "/" + name;
  FZWriteFile(path, data, size);
  return path;
}

std::vector<uint8_t> FZPngWithGoodCrcs(const uint8_t* data, size_t size) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::vector<uint8_t> bytes(data, data + size);
  size_t at = 8;
  // Chunks start after the 8-byte signature, and each needs at least 12 bytes for its length, type
  // and CRC.
  while (at + 12 <= bytes.size()) {
    const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                            uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    // The loop test guarantees at + 12 <= size, so this subtraction cannot wrap. In a 20-byte
    // input, a chunk at 8 with length 0 passes; its CRC covers the type bytes 12..15 and is
    // written to 16..19.
    if (length > bytes.size() - at - 12) break;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at + 4; i < at + 8 + length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    crc = ~crc;
    const size_t end = at + 8 + length;
    for (int b = 0; b < 4; ++b) bytes[end + size_t(b)] = uint8_t(crc >> (24 - 8 * b));
    at = end + 4;
  }
  return bytes;
}

void FZUseSettings(const VL_SettingsStruct* settings) {
  gNumProcessors = 1;
  // If the tables reject the record, no frame is processed.
  if (VL_UpdateProcessingTables(settings) != kQVNoErr) return;
  FBFrameStruct* source = nullptr;
  FBFrameStruct* result = nullptr;
  // The ramps pass outside 0..1: x = 0 gives a red of -0.1, and x = 7 gives about 1.067.
  if (FBCreateRGBFrameBuffer(8, 4, &source, kFBPixFormatPlanarFloat) == kQVNoErr &&
      FBCreateRGBFrameBuffer(8, 4, &result, kFBPixFormatPlanarFloat) == kQVNoErr) {
    // Blacks, whites, greys and saturated colours, with values a little
    // outside 0..1 as frames from hosts carry.
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x)
        FBSetRGBPixel(source, x, y, float(x) / 6.0f - 0.1f, float((x + y) % 8) / 7.0f, float(y) / 3.0f, 1.0f);
    (void)ProcessImage(source, result, 0, 0);
  }
  // Either creation may have failed, so each buffer is disposed only if it was made.
  if (source) FBDisposeFrameBuffer(source);
  if (result) FBDisposeFrameBuffer(result);
}

// Every target starts with quiet alerts and its private folders in place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FZScratchFolder();
  FZQuietAlerts();
  return 0;
}

VL_SettingsStruct FZDefaultSettings() {
  VL_SettingsStruct s;
  std::memset(&s, 0, sizeof s);
  VL_SetDefaultControlValues(&s, kVLMaskAll);
  return s;
}

SHHost& FZStartedHost(HIEntryPoint entry) {
  // Only the first call's entry is captured; later calls return that host whatever entry they
  // pass.
  static SHHost* host = [entry] {
    auto* h = new SHHost;
    h->config = SHConfigForSignature(kHIHostAfterEffects);
    SHAttachEntryPoint(h, entry);
    if (SHStartEffect(h) != kHINoErr) fail("the stand-in host cannot start the effect");
    return h;
  }();
  return *host;
}

void FZRenderThroughHost(SHHost* host, int32_t time, bool smart) {
  SHFrame in, out;
  SHMakeFrame(kSHLayoutARGB8, 8, 4, 0, &in);
  SHMakeFrame(kSHLayoutARGB8, 8, 4, 0, &out);
  auto* pixels = reinterpret_cast<uint8_t*>(in.storage.data());
  // Each byte is i * 37 wrapped to eight bits, so i = 7 gives 3.
  for (size_t i = 0; i < 8 * 4 * 4; ++i) pixels[i] = uint8_t(i * 37);
  (void)SHRender(host, in, &out, time, smart);
}
