// The gallery kept in the preferences: the bytes as the domain's file, the
// stored tree loaded (counts, parent IDs, names, comments and aliases as the
// file has them), stored again and loaded afresh from what was stored: the
// same tree, item for item.
#include <cstdio>
#include <string>

#include "app/library/gallery_model.h"
#include "app/library/gallery_presets.h"
#include "fuzz/fuzz_support.h"
#include "platform/prefs_store.h"
#include "settings/prefs.h"

namespace {

// Every item depth first, with what the store keeps of it: kind, name,
// comment, file and, for folders, identity and date. An empty comment is
// stored as ten blanks, so it is shown as those.
void Describe(const GalleryItem* list, int depth, std::string* out) {
  for (const GalleryItem* item = list; item; item = item->next) {
    const char* comment = item->comment[0] ? item->comment : kGalleryBlankComment;
    *out += std::to_string(depth) + '|' + item->kind + '|' + comment + '|';
    if (item->folder)
      *out += std::string(item->name) + '|' + std::to_string(item->id) + '|' + std::to_string(item->date);
    else
      *out += item->file.path;
    *out += '\n';
    Describe(item->firstChild, depth + 1, out);
  }
}

std::string TreeText() {
  std::string text;
  Describe(Gallery().root, 0, &text);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PFSetProgram(kPFProgramApplication);
  const std::string path = PLPrefsDomainPath(kPFDomain);
  if (path.empty()) __builtin_trap();
  FZWriteFile(path, data, size);
  PLPrefsDiscard(kPFDomain);
  GalleryResetModel();
  GalleryLoadTree();
  const std::string loaded = TreeText();
  if (GalleryStoreTree() != kQVNoErr) __builtin_trap();
  GalleryResetModel();
  PLPrefsDiscard(kPFDomain);
  GalleryLoadTree();
  if (TreeText() != loaded) __builtin_trap();  // what was stored loads as the same tree
  GalleryResetModel();
  std::remove((path + ".corrupt").c_str());
  PLPrefsDiscard(kPFDomain);
  return 0;
}
