// The file panels' preferences: the bytes as the panels' domain file, the
// remembered folder and extension state read for the panels the programs
// open, kept again and read back unchanged.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/prefs_store.h"
#include "settings/file_panels.h"

namespace {

struct Panel {
  const char* kind;
  int32_t dialogID;
};
const Panel kPanels[] = {{kQVPanelKindGet, 0x4C644376},  // 'LdCv'
                         {kQVPanelKindPut, 0x53764376},  // 'SvCv'
                         {kQVPanelKindPut, kQVAnySavePanelID},
                         {kQVPanelKindGet, -1}};

struct Remembered {
  bool hasFolder = false;
  std::string folder;
  std::string expanded;
  bool hidden = false;
};

Remembered Read(const Panel& p) {
  Remembered r;
  r.hasFolder = GetOpenPanelPathPref(p.kind, p.dialogID, &r.folder);
  if (GetOpenPanelFolder(p.kind, p.dialogID, &r.expanded) != r.hasFolder) __builtin_trap();
  r.hidden = GetOpenPanelHideExtensionPref(p.kind, p.dialogID);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = PLPrefsDomainPath(kQVPanelsDomain);
  if (path.empty()) __builtin_trap();
  FZWriteFile(path, data, size);
  PLPrefsDiscard(kQVPanelsDomain);
  Remembered read[sizeof kPanels / sizeof kPanels[0]];
  for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i) {
    read[i] = Read(kPanels[i]);
    if (read[i].hasFolder) SaveOpenPanelPathPref(kPanels[i].kind, kPanels[i].dialogID, read[i].folder.c_str());
    SaveOpenPanelHideExtensionPref(kPanels[i].kind, kPanels[i].dialogID, read[i].hidden);
  }
  // Kept in the file and read from it afresh.
  PLPrefsDiscard(kQVPanelsDomain);
  for (size_t i = 0; i < sizeof kPanels / sizeof kPanels[0]; ++i) {
    const Remembered again = Read(kPanels[i]);
    // A folder with a NUL in it is kept up to the NUL.
    const std::string kept = read[i].folder.substr(0, read[i].folder.find('\0'));
    if (again.hasFolder != read[i].hasFolder || again.folder != kept || again.hidden != read[i].hidden)
      __builtin_trap();
  }
  std::remove((path + ".corrupt").c_str());
  PLPrefsDiscard(kQVPanelsDomain);
  return 0;
}
