// Loading and saving the preferences record, key by key, and the recent lists.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/prefs_store.h"
#include "support/paths.h"
#include "settings/prefs.h"

namespace {

using IntField = int32_t* (*)(PrefsSettings*);

// Pairs a stored key name with an accessor that returns the address of its field in a given
// record, so one table drives both loading and saving.
struct IntKey {
  const char* key;
  IntField field;
};

// Reads a four-character code field as the 32-bit integer the domain stores.
int32_t* AsInt(uint32_t* v) { return reinterpret_cast<int32_t*>(v); }

// Every 32-bit integer key with a field of its own.
const IntKey kIntKeys[] = {
    {"Tool Tips Enable", [](PrefsSettings* p) { return &p->toolTips; }},
    {"Undo Depth", [](PrefsSettings* p) { return &p->undoDepth; }},
    {"UI Timeout Duration", [](PrefsSettings* p) { return &p->uiTimeoutMinutes; }},
    {"Limiter Default", [](PrefsSettings* p) { return &p->limiterDefault; }},
    {"Left Pane Default", [](PrefsSettings* p) { return &p->leftPaneDefault; }},
    {"Right Pane Default", [](PrefsSettings* p) { return &p->rightPaneDefault; }},
    {"Settings Pane Default", [](PrefsSettings* p) { return &p->settingsPaneDefault; }},
    {"Secondary Preview Monitor", [](PrefsSettings* p) { return &p->secondaryPreviewMonitor; }},
    {"External Preview Device", [](PrefsSettings* p) { return AsInt(&p->externalPreviewDevice); }},
    {"External Preview Mode", [](PrefsSettings* p) { return AsInt(&p->externalPreviewMode); }},
    {"External Preview Codec", [](PrefsSettings* p) { return &p->externalPreviewCodec; }},
    {"External Preview Width", [](PrefsSettings* p) { return &p->externalPreviewWidth; }},
    {"External Preview Height", [](PrefsSettings* p) { return &p->externalPreviewHeight; }},
    {"External Preview Frame Rate", [](PrefsSettings* p) { return &p->externalPreviewFrameRate; }},
    {"External Preview Pixel Format", [](PrefsSettings* p) { return &p->externalPreviewPixelFormat; }},
    {"External Preview Gamma Adjust", [](PrefsSettings* p) { return &p->externalPreviewGammaAdjust; }},
    {"Preview Image Scaling", [](PrefsSettings* p) { return &p->previewImageScaling; }},
    {"Preview Aspect Ratio Conversion", [](PrefsSettings* p) { return &p->previewAspectConversion; }},
    {"WFM Color", [](PrefsSettings* p) { return &p->wfmColor; }},
    {"WFM Units mV", [](PrefsSettings* p) { return &p->wfmUnitsMV; }},
    {"VS Calibration 100 Percent", [](PrefsSettings* p) { return &p->vsCalibration100; }},
    {"Video Black Level", [](PrefsSettings* p) { return &p->videoBlackLevel; }},
    {"Video White Level", [](PrefsSettings* p) { return &p->videoWhiteLevel; }},
    {"Video Min Level", [](PrefsSettings* p) { return &p->videoMinLevel; }},
    {"Video Max Level", [](PrefsSettings* p) { return &p->videoMaxLevel; }},
    {"Video Black Setup Present", [](PrefsSettings* p) { return &p->videoBlackSetup; }},
    {"Gallery Sort Col", [](PrefsSettings* p) { return &p->gallerySortCol; }},
    {"Gallery Sort Order", [](PrefsSettings* p) { return &p->gallerySortOrder; }},
    {"Primary LUT Index", [](PrefsSettings* p) { return &p->lutIndex[kPFLUTPrimary]; }},
    {"Secondary LUT Index", [](PrefsSettings* p) { return &p->lutIndex[kPFLUTSecondary]; }},
    {"External LUT Index", [](PrefsSettings* p) { return &p->lutIndex[kPFLUTExternal]; }},
    {"Use Old Style Gamma", [](PrefsSettings* p) { return &p->useOldStyleGamma; }},
    {"Combo Upper Left", [](PrefsSettings* p) { return &p->comboQuadrant[0]; }},
    {"Combo Upper Right", [](PrefsSettings* p) { return &p->comboQuadrant[1]; }},
    {"Combo Lower Left", [](PrefsSettings* p) { return &p->comboQuadrant[2]; }},
    {"Combo Lower Right", [](PrefsSettings* p) { return &p->comboQuadrant[3]; }},
    {"CDL ID", [](PrefsSettings* p) { return &p->cdlID; }},
    {"Clip Info Window V Pos", [](PrefsSettings* p) { return &p->clipInfoWindowV; }},
    {"Clip Info Window H Pos", [](PrefsSettings* p) { return &p->clipInfoWindowH; }},
    {"Marker Edit Window V Pos", [](PrefsSettings* p) { return &p->markerEditWindowV; }},
    {"Marker Edit Window H Pos", [](PrefsSettings* p) { return &p->markerEditWindowH; }},
    {"User Preset Name Window V Pos", [](PrefsSettings* p) { return &p->presetNameWindowV; }},
    {"User Preset Name Window H Pos", [](PrefsSettings* p) { return &p->presetNameWindowH; }},
    {"Control Surface Mode", [](PrefsSettings* p) { return &p->controlSurfaceMode; }},
    {"Control Surface Interface", [](PrefsSettings* p) { return &p->controlSurfaceInterface; }},
    {"Control Surface Port", [](PrefsSettings* p) { return &p->controlSurfacePort; }},
    {"Preferences Window Selected Tab", [](PrefsSettings* p) { return &p->prefsWindowTab; }},
    {"Preferences Window H Pos", [](PrefsSettings* p) { return &p->prefsWindowH; }},
    {"Preferences Window V Pos", [](PrefsSettings* p) { return &p->prefsWindowV; }},
    {"Control Surface Definition Window H Pos", [](PrefsSettings* p) { return &p->surfaceDefWindowH; }},
    {"Control Surface Definition Window V Pos", [](PrefsSettings* p) { return &p->surfaceDefWindowV; }},
};

// The gallery column keys "Gallery Col <what> <n>", n = 0..5.
struct ColumnKey {
  const char* what;
  int32_t* (*column)(PrefsSettings*, int);
};
// Each entry yields six keys, columns 0 to 5, each read and written as a 32-bit integer; the
// accessor takes the column index, which must stay below 6.
const ColumnKey kColumnKeys[] = {
    {"Width", [](PrefsSettings* p, int i) { return &p->galleryColWidth[i]; }},
    {"ID", [](PrefsSettings* p, int i) { return &p->galleryColID[i]; }},
    {"Position", [](PrefsSettings* p, int i) { return &p->galleryColPosition[i]; }},
};

// Index i of each table matches p->lut[i] and p->exportSettings[i], so the order here must follow
// those arrays.
const char* const kLUTKeys[3] = {"Primary LUT", "Secondary LUT", "External LUT"};
const char* const kExportKeys[3] = {"Export Settings QuickTime Movie", "Export Settings MPEG4",
                                    "Export Settings Image Sequence"};
// Holds opaque handle data: loading replaces the field only with a non-empty value, and saving
// skips the key while the field is empty.
const char kCacheAliasKey[] = "Vurev Aviredu Cache Alias";

struct StringKey {
  const char* key;
  char* (*field)(PrefsSettings*);
};
// Each accessor's buffer is treated as kStringField bytes: loading copies at most that many into
// it, and saving reads at most kStringField - 1 bytes from it.
const StringKey kStringKeys[] = {
    {"Control Surface IP", [](PrefsSettings* p) { return p->controlSurfaceIP; }},
    {"Adjust Host Pixels", [](PrefsSettings* p) { return p->adjustHostPixels; }},
};
constexpr size_t kStringField = 128;

struct VideoSystemName {
  const char* name;
  int32_t value;
  bool written;  // the name saving uses for the value
};
// Loading accepts both "ATSC" and "709" for value 3, but saving writes "709", the only one of the
// two marked written. A value with no entry here writes no Video System key at all.
const VideoSystemName kVideoSystems[] = {
    {"NTSC", 1, true}, {"PAL", 2, true}, {"ATSC", 3, false}, {"709", 3, true}, {"240M", 4, true},
};

// Builds names such as "Gallery Col Width 0" or "Gallery Col Position 5".
std::string ColumnKeyName(const ColumnKey& c, int i) {
  return std::string("Gallery Col ") + c.what + " " + std::to_string(i);
}

// Fills the format with the base name and the number; a format without a number, such as "%s
// Count", leaves n unused. Base "X", n 3 and "%s Alias %ld" give "X Alias 3". Keys longer than 299
// characters are cut off.
std::string NumberedKey(const char* format, const char* base, long n) {
  char key[300];
  std::snprintf(key, sizeof key, format, base, n);
  return key;
}

// Leaves the field as it was when the key is missing or unreadable, so the defaults loaded first
// stay in place.
void ReadInt(const char* key, int32_t* field) {
  int32_t v;
  if (PLPrefsGetInt32(kPFDomain, key, &v)) *field = v;
}

// A Float32 fraction into a 16.16 fixed-point field, rounded to nearest.
void ReadFixed(const char* key, int32_t* field) {
  float v;
  if (!PLPrefsGetFloat32(kPFDomain, key, &v) || std::isnan(v)) return;
  // Example: a stored 0.5 becomes 32768 and 1.0 becomes 65536; saving divides by 65536 to give the
  // fraction back. Values outside the int32 range are clamped before the cast.
  double scaled = std::round(double(v) * 65536.0);
  if (scaled > 2147483647.0) scaled = 2147483647.0;
  if (scaled < -2147483648.0) scaled = -2147483648.0;
  *field = int32_t(scaled);
}

// Handle data: replaced only by a present, non-empty value.
void ReadHandle(const char* key, PFHandle* handle) {
  // An absent or empty value keeps the handle's current data.
  std::vector<uint8_t> data;
  if (PLPrefsGetData(kPFDomain, key, &data) && !data.empty()) *handle = std::move(data);
}

// Maps undoDepth to its 1-based position in kPFUndoDepths, so a depth equal to kPFUndoDepths[2]
// gives menu item 3. A depth not among the seven entries is reset to 20, with menu item 5.
void DeriveUndoMenuItem(PrefsSettings* p) {
  for (int i = 0; i < 7; ++i) {
    if (p->undoDepth == kPFUndoDepths[i]) {
      p->undoDepthMenuItem = i + 1;
      return;
    }
  }
  p->undoDepthMenuItem = 5;
  p->undoDepth = 20;
}

// Recognizes two full ranges: 0..255 gives coding 2 when black and white are 16 and 235, else 1;
// 0..1023 gives 4 for 64 and 940, else 3. Any other min and max leaves videoLevelCoding unchanged.
void DeriveLevelCoding(PrefsSettings* p) {
  if (p->videoMinLevel == 0 && p->videoMaxLevel == 255)
    p->videoLevelCoding = (p->videoBlackLevel == 16 && p->videoWhiteLevel == 235) ? 2 : 1;
  else if (p->videoMinLevel == 0 && p->videoMaxLevel == 1023)
    p->videoLevelCoding = (p->videoBlackLevel == 64 && p->videoWhiteLevel == 940) ? 4 : 3;
}

// Slot n, numbered 1 to 8, is stored under "Saved Settings n".
std::string SavedSlotKey(int n) { return "Saved Settings " + std::to_string(n); }

void LoadSavedSlots() {
  for (int n = 1; n <= 8; ++n) {
    std::vector<uint8_t> data;
    // A value of any size other than the record's is treated as not stored, and the slot's bytes
    // are left untouched.
    bool fits = PLPrefsGetData(kPFDomain, SavedSlotKey(n).c_str(), &data) &&
                data.size() == sizeof(VL_SettingsStruct);
    if (fits) std::memcpy(&gSavedSettings.slot[n - 1], data.data(), data.size());
    gSavedSettings.stored[n - 1] = fits ? 1 : 0;
  }
}

// Writes only the slots flagged stored; the keys of other slots are neither written nor removed.
QVStatus SaveSavedSlots() {
  QVFirstFailure failed;
  for (int n = 1; n <= 8; ++n)
    if (gSavedSettings.stored[n - 1])
      failed.Note(
          PLPrefsSetData(kPFDomain, SavedSlotKey(n).c_str(), &gSavedSettings.slot[n - 1], sizeof(VL_SettingsStruct)));
  return failed.status;
}

}  // namespace

// Fills the record from the stored domain, key by key; a null record is ignored.
void PFLoadPreferences(PrefsSettings* p) {
  if (p == nullptr) return;
  // Defaults go in first, so every key that is missing keeps its default value.
  PFLoadDefaultPreferences(p);
  int32_t version;
  PLPrefsGetInt32(kPFDomain, "Preferences Version", &version);  // not acted on
  for (const IntKey& k : kIntKeys) ReadInt(k.key, k.field(p));
  for (const ColumnKey& c : kColumnKeys)
    for (int i = 0; i < 6; ++i) ReadInt(ColumnKeyName(c, i).c_str(), c.column(p, i));
  ReadFixed("UI Brightness", &p->uiBrightness);
  ReadFixed("UI Saturation", &p->uiSaturation);
  float trim;
  if (PLPrefsGetFloat32(kPFDomain, "Auto Luma Trim", &trim)) p->autoLumaTrim = trim;
  // Runs after the integer keys because it needs the stored undoDepth and may replace it.
  DeriveUndoMenuItem(p);

  std::string system;
  // An unrecognized name leaves videoSystem at its default.
  if (PLPrefsGetString(kPFDomain, "Video System", &system)) {
    for (const VideoSystemName& v : kVideoSystems)
      if (system == v.name) p->videoSystem = v.value;
  }
  // Must follow the level keys, so that the coding matches the loaded black, white, min and max.
  DeriveLevelCoding(p);

  // A value shorter than kPreviewLUTBytes overwrites only the start of the table and keeps the
  // rest of the default; a longer one is ignored.
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> data;
    // An empty value has nothing to give (and no bytes to copy from).
    if (PLPrefsGetData(kPFDomain, kLUTKeys[i], &data) && !data.empty() && data.size() <= kPreviewLUTBytes)
      std::memcpy(p->lut[i], data.data(), data.size());
  }
  ReadHandle(kCacheAliasKey, &p->rapidPreviewCacheAlias);
  for (int i = 0; i < 3; ++i) ReadHandle(kExportKeys[i], &p->exportSettings[i]);
  // Marks each recent list as loaded here without reading any of its keys.
  for (PrefsRecentFileList& list : p->recent) list.loaded = 1;

  for (const StringKey& k : kStringKeys) {
    std::string text;
    // At most 127 bytes and a NUL, never ending inside a character.
    if (PLPrefsGetString(kPFDomain, k.key, &text)) QVCopyCString(text, k.field(p), kStringField);
  }
  // The saved-settings slots are loaded only when running as the application program.
  if (PFGetProgram() == kPFProgramApplication) LoadSavedSlots();
}

// Writes every field to the domain and then synchronizes it; a null record returns kQVErrParam
// without writing anything.
QVStatus PFSavePreferences(const PrefsSettings* prefs) {
  if (prefs == nullptr) return kQVErrParam;
  PrefsSettings* p = const_cast<PrefsSettings*>(prefs);  // the field accessors are shared with loading
  // Every key is written even after one is refused; the first refusal, or
  // else the file's write, is the answer.
  QVFirstFailure failed;
  // The version key is always written as 1.
  failed.Note(PLPrefsSetInt32(kPFDomain, "Preferences Version", 1));
  for (const IntKey& k : kIntKeys) failed.Note(PLPrefsSetInt32(kPFDomain, k.key, *k.field(p)));
  for (const ColumnKey& c : kColumnKeys)
    for (int i = 0; i < 6; ++i) failed.Note(PLPrefsSetInt32(kPFDomain, ColumnKeyName(c, i).c_str(), *c.column(p, i)));
  // Converts the 16.16 fields back to fractions, the inverse of ReadFixed.
  failed.Note(PLPrefsSetFloat32(kPFDomain, "UI Brightness", float(prefs->uiBrightness) / 65536.0f));
  failed.Note(PLPrefsSetFloat32(kPFDomain, "UI Saturation", float(prefs->uiSaturation) / 65536.0f));
  failed.Note(PLPrefsSetFloat32(kPFDomain, "Auto Luma Trim", prefs->autoLumaTrim));
  for (const VideoSystemName& v : kVideoSystems)
    if (v.written && v.value == prefs->videoSystem) failed.Note(PLPrefsSetString(kPFDomain, "Video System", v.name));
  // Each table is written at the full kPreviewLUTBytes, whatever length was loaded.
  for (int i = 0; i < 3; ++i) failed.Note(PLPrefsSetData(kPFDomain, kLUTKeys[i], prefs->lut[i], kPreviewLUTBytes));
  if (!prefs->rapidPreviewCacheAlias.empty())
    failed.Note(PLPrefsSetData(kPFDomain, kCacheAliasKey, prefs->rapidPreviewCacheAlias.data(),
                               prefs->rapidPreviewCacheAlias.size()));
  for (int i = 0; i < 3; ++i)
    if (!prefs->exportSettings[i].empty())
      failed.Note(
          PLPrefsSetData(kPFDomain, kExportKeys[i], prefs->exportSettings[i].data(), prefs->exportSettings[i].size()));
  for (const StringKey& k : kStringKeys) {
    const char* text = k.field(p);
    // strnlen stops at kStringField - 1 bytes, so a buffer without a NUL is not read past its end.
    failed.Note(PLPrefsSetString(kPFDomain, k.key, std::string(text, strnlen(text, kStringField - 1))));
  }
  if (PFGetProgram() == kPFProgramApplication) failed.Note(SaveSavedSlots());
  failed.Note(PLPrefsSynchronize(kPFDomain));
  return failed.status;
}

// The inverse of DeriveLevelCoding: coding 1 to 4 selects row coding - 1 of kPFVideoLevelCodings
// and copies all four levels from it. An out-of-range coding changes nothing.
void PFSetVideoLevelCoding(PrefsSettings* p, int32_t coding) {
  if (p == nullptr || coding < 1 || coding > 4) return;
  const PFVideoLevels& levels = kPFVideoLevelCodings[coding - 1];
  p->videoLevelCoding = coding;
  p->videoBlackLevel = levels.black;
  p->videoWhiteLevel = levels.white;
  p->videoMinLevel = levels.min;
  p->videoMaxLevel = levels.max;
}

// These three do no work; PFOpenPreferences always reports success.
QVStatus PFOpenPreferences() { return kQVNoErr; }
void PFLoadGallery() {}
void PFSaveGallery() {}

// Reads "<base> Count", then loads entries numbered from 1 into slots numbered from 0.
void PFLoadRecentFiles(PrefsRecentFileList* list, const char* baseName) {
  if (list == nullptr || baseName == nullptr) return;
  int32_t count = 0;
  PLPrefsGetInt32(kPFDomain, NumberedKey("%s Count", baseName, 0).c_str(), &count);
  // The list has ten slots: a larger stored count reads only the first ten.
  if (count > kPFRecentSlots) count = kPFRecentSlots;
  // Every slot is cleared first, so slots past the count end up empty, and a missing or negative
  // count gives an empty list.
  for (int slot = 0; slot < kPFRecentSlots; ++slot) {
    list->aliases[slot].clear();
    list->kinds[slot] = 0;
  }
  for (long n = 1; n <= count; ++n) {
    PLPrefsGetData(kPFDomain, NumberedKey("%s Alias %ld", baseName, n).c_str(), &list->aliases[n - 1]);
    PLPrefsGetInt32(kPFDomain, NumberedKey("%s Type %ld", baseName, n).c_str(), &list->kinds[n - 1]);
  }
  list->loaded = 1;
}

// Returns kQVErrParam for a null argument; otherwise it returns the first failing write or,
// failing none, the synchronize result.
QVStatus PFSaveRecentFiles(const PrefsRecentFileList* list, const char* baseName) {
  if (list == nullptr || baseName == nullptr) return kQVErrParam;
  std::string countKey = NumberedKey("%s Count", baseName, 0);
  int32_t old = 0;
  PLPrefsGetInt32(kPFDomain, countKey.c_str(), &old);
  // The old numbered keys are removed first, so a shorter new list leaves no entries above its
  // count. A stored count outside 1..63 removes nothing.
  if (old >= 1 && old <= 63) {
    for (long n = 1; n <= old; ++n) {
      PLPrefsRemove(kPFDomain, NumberedKey("%s Alias %ld", baseName, n).c_str());
      PLPrefsRemove(kPFDomain, NumberedKey("%s Type %ld", baseName, n).c_str());
    }
  }
  QVFirstFailure failed;
  long written = 0;
  // Empty slots are skipped and the numbering stays contiguous: with slots 0 and 2 filled and slot
  // 1 empty, the keys become Alias 1 and Alias 2 with count 2, which reload into slots 0 and 1.
  for (int slot = 0; slot < kPFRecentSlots; ++slot) {
    const PFHandle& alias = list->aliases[slot];
    if (alias.empty()) continue;
    ++written;
    failed.Note(PLPrefsSetData(kPFDomain, NumberedKey("%s Alias %ld", baseName, written).c_str(), alias.data(),
                               alias.size()));
    failed.Note(PLPrefsSetInt32(kPFDomain, NumberedKey("%s Type %ld", baseName, written).c_str(), list->kinds[slot]));
  }
  // The count is written after the entries, so it equals the number actually written rather than
  // the slot count.
  failed.Note(PLPrefsSetInt32(kPFDomain, countKey.c_str(), int32_t(written)));
  failed.Note(PLPrefsSynchronize(kPFDomain));
  return failed.status;
}
