// Preferences files: the bytes as the domain's file, read by the grading
// application's store (values, recent lists, saved slots), and what the
// engine takes from them put to use. What was read is saved, and the saved
// file, read afresh, gives the same record, lists and slots.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/prefs_store.h"
#include "settings/prefs.h"

namespace {

const char* const kRecent[3] = {"Recent Projects", "Recent Imports", "Recent Project Imports"};

// The record, its recent lists and the saved slots as the domain has them.
void LoadAll(PrefsSettings* prefs) {
  PFLoadPreferences(prefs);
  for (int i = 0; i < 3; ++i) PFLoadRecentFiles(&prefs->recent[i], kRecent[i]);
}

// Equal field by field, the float compared by its bits (a NaN read from a
// file is written back as the same NaN).
bool SameRecord(const PrefsSettings& a, const PrefsSettings& b) {
  PrefsSettings left = a;
  PrefsSettings right = b;
  left.autoLumaTrim = right.autoLumaTrim = 0.0f;
  return left == right && std::memcmp(&a.autoLumaTrim, &b.autoLumaTrim, sizeof a.autoLumaTrim) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PFSetProgram(kPFProgramApplication);
  const std::string path = PLPrefsDomainPath(kPFDomain);
  if (path.empty()) __builtin_trap();
  FZWriteFile(path, data, size);
  PLPrefsDiscard(kPFDomain);

  static PrefsSettings prefs;
  LoadAll(&prefs);

  VL_SetSettingsPreferenceWords(PFGetSettingsPreferenceWords(&prefs));
  VL_SettingsStruct settings = FZDefaultSettings();
  PFSetVideoEncoding(&prefs, &settings);
  FZUseSettings(&settings);
  for (int n = 0; n < 8; ++n)
    if (gSavedSettings.stored[n]) FZUseSettings(&gSavedSettings.slot[n]);

  // Saved and read back from the file alone.
  static PFSavedSettings slots;
  slots = gSavedSettings;
  if (PFSavePreferences(&prefs) != kQVNoErr) __builtin_trap();
  for (int i = 0; i < 3; ++i)
    if (PFSaveRecentFiles(&prefs.recent[i], kRecent[i]) != kQVNoErr) __builtin_trap();
  PLPrefsDiscard(kPFDomain);
  static PrefsSettings back;
  LoadAll(&back);
  if (!SameRecord(back, prefs) || std::memcmp(&gSavedSettings, &slots, sizeof slots) != 0) __builtin_trap();

  // A damaged file was kept aside; the next one may be kept under the same name.
  std::remove((path + ".corrupt").c_str());
  PLPrefsDiscard(kPFDomain);
  return 0;
}
