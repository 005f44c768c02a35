// Preview LUT files: the first byte picks the reader ("LUT:" text, grid
// text, binary maps) or, for the fourth kind, a correction preset to write
// a preview LUT from; the rest is the file. A table is changed only by a
// read that succeeds. A LUT written from a correction reads back as the
// values its text holds, reduced to 256 entries a channel.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/processing_tables.h"
#include "core/task_pool.h"
#include "fuzz/fuzz_support.h"
#include "settings/preset_file.h"
#include "settings/preview_lut_file.h"
#include "support/preview_lut.h"

namespace {

// The values after the "LUT:" line of a written LUT, one a line.
std::vector<int64_t> WrittenValues(const std::string& text) {
  std::vector<int64_t> values;
  size_t at = text.find("\nLUT:");
  if (at == std::string::npos) __builtin_trap();
  at = text.find('\n', at + 1);
  while (at != std::string::npos && at + 1 < text.size()) {
    values.push_back(std::strtoll(text.c_str() + at + 1, nullptr, 10));
    at = text.find('\n', at + 1);
  }
  return values;
}

// What a reader makes of 3 x entries values: groups of entries / 256 averaged
// (channel after channel), or every (entries / 256)th value when there are
// fewer than 256, divided down from the depth the largest value needs.
void Reduced(const std::vector<int64_t>& values, int64_t entries, uint8_t* lut) {
  int64_t largest = 0;
  for (int64_t v : values) largest = v > largest ? v : largest;
  const int64_t depth = largest <= 255 ? 256 : largest <= 1023 ? 1024 : largest < 4096 ? 4096 : 65536;
  const int64_t k = entries / 256;
  for (int64_t j = 0; j < 768; ++j) {
    int64_t v = 0;
    if (k == 0) {
      v = values[size_t((j / 256) * entries + (j % 256) * entries / 256)];
    } else {
      for (int64_t t = 0; t < k; ++t) v += values[size_t(j * k + t)];
      v /= k;
    }
    v /= depth / 256;
    lut[j] = uint8_t(v > 255 ? 255 : v);
  }
}

// The preset in bytes, when it is one, written as a preview LUT of one of
// four sizes and read back.
void WriteAndReadBack(const uint8_t* data, size_t size, int sizeChoice) {
  static const VL_SettingsStruct defaults = FZDefaultSettings();
  static const uint32_t kEntries[4] = {256, 1024, 4096, 100};
  VL_SettingsStruct settings = defaults;
  std::string why;
  if (CCReadPresetBytes(std::string(reinterpret_cast<const char*>(data), size), &settings, &why) != kQVNoErr) return;
  gNumProcessors = 1;
  if (VL_UpdateProcessingTables(&settings) != kQVNoErr) return;
  const uint32_t entries = kEntries[sizeChoice];
  std::string text;
  if (PreviewLUTText(entries, "Linux", "today", &text) != kQVNoErr) __builtin_trap();
  const std::vector<int64_t> values = WrittenValues(text);
  if (values.size() != size_t(3) * entries) __builtin_trap();
  for (int64_t v : values)
    if (v < 0 || v > int64_t(entries) - 1) __builtin_trap();
  const std::string path = FZWriteScratchFile("written.lut", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  uint8_t lut[kPreviewLUTBytes], expected[kPreviewLUTBytes];
  if (ReadChannelLUTFile(path.c_str(), lut) != kQVNoErr) __builtin_trap();
  Reduced(values, entries, expected);
  if (std::memcmp(lut, expected, sizeof lut) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[3] = {"preview.lut", "preview.txt", "preview.amp"};
  static QVStatus (*const kReaders[3])(const char*, uint8_t*) = {ReadChannelLUTFile, ReadGridLUTFile,
                                                                 ReadBinaryLUTFile};
  const int kind = data[0] % 4;
  if (kind == 3) {
    WriteAndReadBack(data + 1, size - 1, (data[0] / 4) % 4);
    return 0;
  }
  const std::string path = FZWriteScratchFile(kNames[kind], data + 1, size - 1);
  uint8_t lut[kPreviewLUTBytes];
  std::memset(lut, 0x5A, sizeof lut);
  uint8_t before[kPreviewLUTBytes];
  std::memcpy(before, lut, sizeof lut);
  if (kReaders[kind](path.c_str(), lut) != kQVNoErr && std::memcmp(lut, before, sizeof lut) != 0) __builtin_trap();
  return 0;
}
