// The hand-over's records (layout in ui_hand_over.h), written and read field
// by field.
#include <cstring>

#include "platform/byte_order.h"
#include "platform/ui/ui_hand_over.h"

namespace {

// File panel request offsets.
constexpr size_t kKind = 4, kFlags = 8, kTypeIndex = 12, kTypeCount = 16, kTitle = 20, kMessage = 276,
                 kPrompt = 788, kFolder = 852, kFileName = 4948, kTypes = 5204;
constexpr size_t kTitleBytes = 256, kMessageBytes = 512, kPromptBytes = 64, kFileNameBytes = 256;
// Each text field's size counts its ending NUL. A file type's slot is its name and then its
// extension: 64 + 32 = 96 bytes.
constexpr size_t kTypeNameBytes = 64, kTypeExtensionBytes = 32, kTypeBytes = kTypeNameBytes + kTypeExtensionBytes;
// Each field must start where the one before it ends, and the sixteen type slots must end at
// exactly 6740 bytes. An offset or size changed without its neighbours stops the build.
static_assert(kTitle + kTitleBytes == kMessage && kMessage + kMessageBytes == kPrompt &&
              kPrompt + kPromptBytes == kFolder && kFolder + kTKHandOverPathBytes == kFileName &&
              kFileName + kFileNameBytes == kTypes &&
              kTypes + kTKHandOverPanelTypesMax * kTypeBytes == kTKHandOverPanelBytes);
constexpr size_t kItemTitleBytes = 128;
// A menu item is its title field followed by one big-endian u32 of flags: 128 + 4 = 132 bytes.
static_assert(kItemTitleBytes + 4 == kTKHandOverMenuItemBytes);

// The request's flags and the panel's result share kFlagHideExtension at bit 1, so both records
// are read with the same mask.
constexpr uint32_t kFlagMultiple = 1u << 0, kFlagHideExtension = 1u << 1;
constexpr uint32_t kItemEnabled = 1u << 0, kItemChecked = 1u << 1, kItemSeparator = 1u << 2;

// The text into its field, ending in NUL. A path that does not fit is
// refused; other text is cut at the start of a character.
bool put(uint8_t* field, size_t bytes, const std::string& text, bool isPath) {
  size_t n = text.size();
  if (n >= bytes) {
    if (isPath) return false;
    // Leaves room for the NUL, then steps back while the first dropped byte is a UTF-8
    // continuation byte (10xxxxxx), so no character is split. For example, field 3 with "aé!" (61
    // C3 A9 21): n starts at 2, text[2] is A9, so n becomes 1 and only "a" is kept.
    n = bytes - 1;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  // Clearing the rest of the field writes the ending NUL, and the field's bytes then depend only
  // on the text.
  std::memset(field + n, 0, bytes - n);
  return true;
}

// The text of a field; false when it does not end inside it.
bool get(const uint8_t* field, size_t bytes, std::string* text) {
  // Only the first NUL counts, and bytes after it are ignored. A field with no NUL is refused
  // rather than read past.
  const void* end = std::memchr(field, 0, bytes);
  if (!end) return false;
  text->assign(reinterpret_cast<const char*>(field), size_t(static_cast<const uint8_t*>(end) - field));
  return true;
}

// Callers check the size before this, so the four bytes are there.
bool versionIs1(const uint8_t* data) { return QVReadBE32(data) == kTKHandOverVersion; }

}  // namespace

bool TKHandOverWriteAbout(const std::string& picture, std::vector<uint8_t>* out) {
  // The buffer is sized and zeroed before the path is checked, so on false *out still holds a
  // full-size record that must not be sent.
  out->assign(kTKHandOverAboutBytes, 0);
  QVWriteBE32(out->data(), kTKHandOverVersion);
  return put(out->data() + 4, kTKHandOverPathBytes, picture, true);
}

bool TKHandOverReadAbout(const uint8_t* data, size_t size, std::string* picture) {
  return data && size == kTKHandOverAboutBytes && versionIs1(data) && get(data + 4, kTKHandOverPathBytes, picture);
}

bool TKHandOverWritePanel(const TKPanelRequest& r, std::vector<uint8_t>* out) {
  out->assign(kTKHandOverPanelBytes, 0);
  if (r.types.size() > kTKHandOverPanelTypesMax) return false;
  uint8_t* d = out->data();
  QVWriteBE32(d, kTKHandOverVersion);
  QVWriteBE32(d + kKind, uint32_t(r.kind));
  QVWriteBE32(d + kFlags, (r.multiple ? kFlagMultiple : 0) | (r.hideExtension ? kFlagHideExtension : 0));
  // A negative index is stored as its two's-complement u32; the reader casts it back to int32_t.
  QVWriteBE32(d + kTypeIndex, uint32_t(r.typeIndex));
  QVWriteBE32(d + kTypeCount, uint32_t(r.types.size()));
  // && stops at the first path that does not fit. Texts shown to the person never make this false,
  // because put cuts them instead.
  bool fits = put(d + kTitle, kTitleBytes, r.title, false) && put(d + kMessage, kMessageBytes, r.message, false) &&
              put(d + kPrompt, kPromptBytes, r.prompt, false) &&
              put(d + kFolder, kTKHandOverPathBytes, r.folder, true) &&
              put(d + kFileName, kFileNameBytes, r.fileName, true);
  for (size_t i = 0; fits && i < r.types.size(); ++i) {
    // Slot i starts at 5204 + 96 * i. For example, the third type (i = 2) starts at 5396 and its
    // extension at 5460. Unused slots stay zero.
    uint8_t* t = d + kTypes + i * kTypeBytes;
    fits = put(t, kTypeNameBytes, r.types[i].name, false) &&
           put(t + kTypeNameBytes, kTypeExtensionBytes, r.types[i].extension, true);
  }
  return fits;
}

bool TKHandOverReadPanel(const uint8_t* d, size_t size, TKPanelRequest* r) {
  if (!d || size != kTKHandOverPanelBytes || !versionIs1(d)) return false;
  const uint32_t kind = QVReadBE32(d + kKind);
  const uint32_t flags = QVReadBE32(d + kFlags);
  const int32_t typeIndex = int32_t(QVReadBE32(d + kTypeIndex));
  const uint32_t count = QVReadBE32(d + kTypeCount);
  // The kind must lie between kTKPanelOpen and kTKPanelFolder, and the count must not exceed the
  // sixteen slots.
  if (kind < kTKPanelOpen || kind > kTKPanelFolder || count > kTKHandOverPanelTypesMax) return false;
  // The index must name a listed type: a count of 3 accepts 0 to 2. With no types it must be 0.
  if (typeIndex < 0 || (count > 0 ? uint32_t(typeIndex) >= count : typeIndex != 0)) return false;
  // The record is decoded into a local and moved into *r only at the end, so a refused record
  // leaves *r unchanged. The result and menu readers do the same.
  TKPanelRequest read;
  read.kind = TKPanelKind(kind);
  read.multiple = (flags & kFlagMultiple) != 0;
  read.hideExtension = (flags & kFlagHideExtension) != 0;
  read.typeIndex = typeIndex;
  if (!get(d + kTitle, kTitleBytes, &read.title) || !get(d + kMessage, kMessageBytes, &read.message) ||
      !get(d + kPrompt, kPromptBytes, &read.prompt) || !get(d + kFolder, kTKHandOverPathBytes, &read.folder) ||
      !get(d + kFileName, kFileNameBytes, &read.fileName))
    return false;
  read.types.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = d + kTypes + i * kTypeBytes;
    if (!get(t, kTypeNameBytes, &read.types[i].name) ||
        !get(t + kTypeNameBytes, kTypeExtensionBytes, &read.types[i].extension))
      return false;
  }
  *r = std::move(read);
  return true;
}

bool TKHandOverWriteResult(const TKPanelResult& r, std::vector<uint8_t>* out) {
  const size_t n = r.paths.size();
  // A result carries 1 to 256 paths.
  if (n < 1 || n > kTKHandOverResultPathsMax) return false;
  // The size is 16 + 4096 * N; two paths make 8208 bytes.
  out->assign(kTKHandOverResultHeaderBytes + n * kTKHandOverPathBytes, 0);
  uint8_t* d = out->data();
  QVWriteBE32(d, kTKHandOverVersion);
  QVWriteBE32(d + 4, uint32_t(r.typeIndex));
  QVWriteBE32(d + 8, r.hideExtension ? kFlagHideExtension : 0);
  QVWriteBE32(d + 12, uint32_t(n));
  for (size_t i = 0; i < n; ++i)
    if (!put(d + kTKHandOverResultHeaderBytes + i * kTKHandOverPathBytes, kTKHandOverPathBytes, r.paths[i], true))
      return false;
  return true;
}

bool TKHandOverReadResult(const uint8_t* d, size_t size, TKPanelResult* r) {
  // The header is checked first so the count at offset 12 can be read.
  if (!d || size < kTKHandOverResultHeaderBytes || !versionIs1(d)) return false;
  const uint32_t n = QVReadBE32(d + 12);
  // The size must match the count exactly, which keeps every path slot inside the data. N is at
  // most 256, so the product cannot overflow.
  if (n < 1 || n > kTKHandOverResultPathsMax || size != kTKHandOverResultHeaderBytes + n * kTKHandOverPathBytes)
    return false;
  TKPanelResult read;
  read.typeIndex = int32_t(QVReadBE32(d + 4));
  read.hideExtension = (QVReadBE32(d + 8) & kFlagHideExtension) != 0;
  read.paths.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    // An empty path is refused as well as an unended one.
    if (!get(d + kTKHandOverResultHeaderBytes + i * kTKHandOverPathBytes, kTKHandOverPathBytes, &read.paths[i]) ||
        read.paths[i].empty())
      return false;
  }
  *r = std::move(read);
  return true;
}

bool TKHandOverWriteMenu(const std::vector<TKHandOverMenuItem>& items, std::vector<uint8_t>* out) {
  const size_t n = items.size();
  // Between 1 and 64 items, so the size is 8 + 132 * N. The one-item sample in ui_hand_over.h is
  // 140 bytes.
  if (n < 1 || n > kTKHandOverMenuItemsMax) return false;
  out->assign(8 + n * kTKHandOverMenuItemBytes, 0);
  uint8_t* d = out->data();
  QVWriteBE32(d, kTKHandOverVersion);
  QVWriteBE32(d + 4, uint32_t(n));
  for (size_t i = 0; i < n; ++i) {
    uint8_t* item = d + 8 + i * kTKHandOverMenuItemBytes;
    // Its result is ignored because a text that is not a path is cut to fit, so put returns true.
    put(item, kItemTitleBytes, items[i].title, false);  // a title is cut, never refused
    QVWriteBE32(item + kItemTitleBytes, (items[i].enabled ? kItemEnabled : 0) |
                                            (items[i].checked ? kItemChecked : 0) |
                                            (items[i].separator ? kItemSeparator : 0));
  }
  return true;
}

bool TKHandOverReadMenu(const uint8_t* d, size_t size, std::vector<TKHandOverMenuItem>* items) {
  // The size must be at least 8 before the count at offset 4 is read.
  if (!d || size < 8 || !versionIs1(d)) return false;
  const uint32_t n = QVReadBE32(d + 4);
  // The exact size, checked against the count, keeps every item inside the data.
  if (n < 1 || n > kTKHandOverMenuItemsMax || size != 8 + n * kTKHandOverMenuItemBytes) return false;
  std::vector<TKHandOverMenuItem> read(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* item = d + 8 + i * kTKHandOverMenuItemBytes;
    if (!get(item, kItemTitleBytes, &read[i].title)) return false;
    const uint32_t flags = QVReadBE32(item + kItemTitleBytes);
    read[i].enabled = (flags & kItemEnabled) != 0;
    read[i].checked = (flags & kItemChecked) != 0;
    read[i].separator = (flags & kItemSeparator) != 0;
  }
  *items = std::move(read);
  return true;
}

// Any value is written unchecked; 0 means nothing was chosen.
void TKHandOverWriteChoice(uint32_t item, std::vector<uint8_t>* out) {
  out->assign(kTKHandOverChoiceBytes, 0);
  QVWriteBE32(out->data(), kTKHandOverVersion);
  QVWriteBE32(out->data() + 4, item);
}

bool TKHandOverReadChoice(const uint8_t* d, size_t size, uint32_t* item) {
  // The item is passed through unchecked. TKHandOverPopupMenu checks it against its own items, so
  // a separator, a disabled item or an out-of-range number chooses nothing.
  if (!d || size != kTKHandOverChoiceBytes || !versionIs1(d)) return false;
  *item = QVReadBE32(d + 4);
  return true;
}
