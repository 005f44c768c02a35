/*
 * Saves and loads the control surface definitions held in the surfaces context as an XML file.
 * Writing walks every page in order, emitting its active flag, four display lines, four trackball
 * colour names and its non-placeholder controls, and collects failures while it writes on. Reading
 * parses the bytes into a tree, finds the settings root and the first page element beneath it,
 * then reads that element and each later one beside it into the tables by page index. Display text
 * is Latin-1 in memory and UTF-8 in the file, and pages, lines, colours and control slots that the
 * file leaves out keep their values in memory.
 */
#include "app/surfaces/surface_file.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

#include "app/surfaces/surface_text.h"
#include "app/surfaces/surfaces_context.h"
#include "platform/file_contents.h"
#include "platform/fourcc.h"
#include "support/files.h"
#include "support/output_file.h"
#include "support/xml_read.h"
#include "support/xml_write.h"

namespace {

// 4 << 20 is 4,194,304 bytes, the 4 MB limit named in the load error.
constexpr size_t kMaxFileBytes = size_t(4) << 20;
constexpr size_t kColorNameBytes = 256;

const char* const kLineElements[4] = {"leftline1", "leftline2", "rightline1", "rightline2"};
const char* const kColorElements[4] = {"trackball1color", "trackball2color", "trackball3color", "trackball4color"};

char* LineOf(SurfacePageDefinition& p, int k) {
  char* const lines[4] = {p.leftLine1, p.leftLine2, p.rightLine1, p.rightLine2};
  return lines[k];
}

// The date in its short written form ("Fri, Dec 11, 2026"), spelled the
// same in every locale.
std::string DateText() {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // When the local time cannot be had, the date is empty and the header comment is still written.
  if (!localtime_r(&now, &t)) return "";
  char text[40];
  // The % keeps both table lookups in range, and tm_year counts from 1900.
  std::snprintf(text, sizeof text, "%s, %s %d, %d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12], t.tm_mday,
                t.tm_year + 1900);
  return text;
}

// A real number as "%f" prints it in the C locale.
QVStatus WriteReal(FILE* stream, const char* name, float value) {
  char text[64];
  // One byte is held back for the terminator; 1.5f gives "1.500000" whatever the process locale
  // is.
  const auto r = std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return kQVErrParam;
  *r.ptr = '\0';
  return XMLWriteTextElement(stream, name, text);
}

QVStatus WriteText(FILE* stream, const char* name, const char* latin1, size_t length) {
  return XMLWriteTextElement(stream, name, SurfaceLatin1ToUTF8(latin1, length).c_str());
}

QVStatus WritePage(FILE* stream, int32_t page) {
  // page is 1-based, so pages[0] holds page 1.
  SurfacePageDefinition& p = SurfacesCtx().definitions.pages[page - 1];
  QVFirstFailure f;
  // Writing carries on after a failure; tag writers signal failure with a negative result, which
  // is noted as kQVErrIO.
  if (XMLWriteOpenTag(stream, "page", nullptr) < 0) f.Note(kQVErrIO);
  f.Note(XMLWriteLongElement(stream, "pageindex", page));
  f.Note(XMLWriteBoolElement(stream, "pageactive", p.active != 0));
  if (XMLWriteOpenTag(stream, "display", nullptr) < 0) f.Note(kQVErrIO);
  // Each line is handed over with its whole buffer size as the bound for conversion.
  for (int k = 0; k < 4; ++k) f.Note(WriteText(stream, kLineElements[k], LineOf(p, k), kSurfaceDisplayLineBytes));
  for (int k = 0; k < 4; ++k) f.Note(XMLWriteTextElement(stream, kColorElements[k], SurfaceColorName(p.trackballColor[k])));
  if (XMLWriteCloseTag(stream, "display") < 0) f.Note(kQVErrIO);
  if (XMLWriteOpenTag(stream, "pagecontrols", nullptr) < 0) f.Note(kQVErrIO);
  f.Note(SurfaceWriteControlDefinition(stream, SurfacesCtx().definitions.controls[page - 1], kSurfaceControlsPerPage));
  if (XMLWriteCloseTag(stream, "pagecontrols") < 0) f.Note(kQVErrIO);
  if (XMLWriteCloseTag(stream, "page") < 0) f.Note(kQVErrIO);
  return f.status;
}

// --- reading ------------------------------------------------------------------

// The element's own child elements of a name, in order.
template <class Fn>
void ForEachChildNamed(const XMLTree* parent, const char* name, Fn fn) {
  // Looks only at direct children, matching names case-insensitively.
  for (const XMLTree& c : parent->children)
    if (c.kind == XMLTree::kElement && strcasecmp(c.value.c_str(), name) == 0) fn(&c);
}

// The first element of the name below root, depth first, with its parent.
const XMLTree* FindWithParent(const XMLTree* root, const char* name, const XMLTree** parent) {
  // Searches depth first and case-insensitively; *parent is set only on a match, so it stays as
  // given when nothing is found.
  for (const XMLTree& c : root->children) {
    if (c.kind != XMLTree::kElement) continue;
    if (strcasecmp(c.value.c_str(), name) == 0) {
      *parent = root;
      return &c;
    }
    if (const XMLTree* found = FindWithParent(&c, name, parent)) return found;
  }
  return nullptr;
}

void ReadTarget(const XMLTree* control, const char* name, int32_t* target) {
  std::string text;
  // An absent element leaves the target as it was.
  if (XMLTreeCopyElementText(control, name, &text)) *target = SurfaceFieldFromName(text.c_str());
}

void ReadControl(const XMLTree* control, SurfaceControlDefinition& d) {
  std::string text;
  if (XMLTreeCopyElementText(control, "controlid", &text)) d.controlID = SurfaceControlIDFromName(text.c_str());
  if (XMLTreeCopyElementText(control, "action", &text)) d.action = SurfaceActionFromName(text.c_str());
  ReadTarget(control, "targetcontrol", &d.targetControl);
  ReadTarget(control, "target1", &d.target1);
  ReadTarget(control, "target2", &d.target2);
  // Unlike the fields above, the scales and the LED flag are always assigned from the getters,
  // whether or not their elements are present.
  d.scaleX = XMLTreeGetElementFloat(control, "scalex");
  d.scaleY = XMLTreeGetElementFloat(control, "scaley");
  d.updateLEDs = XMLTreeGetElementBool(control, "updateleds") ? 1 : 0;
}

void ReadPage(const XMLTree* page) {
  const int32_t index = XMLTreeGetElementLong(page, "pageindex");
  // Pages with an out-of-range index are skipped; the index, not the file order, decides which
  // slot is overwritten.
  if (index < 1 || index > kSurfacePageCount) return;
  SurfacePageDefinition& p = SurfacesCtx().definitions.pages[index - 1];
  bool found = false;
  const XMLTree* display = XMLTreeFindElement(page, "display", &found);
  if (display) {
    // A page with a display is active unless the file says it is not.
    std::string active;
    // An absent pageactive gives true, and a present one decides by its boolean value; a page
    // without a display keeps its previous active flag.
    p.active = !XMLTreeCopyElementText(page, "pageactive", &active) || XMLTreeGetElementBool(page, "pageactive");
    std::string text;
    for (int k = 0; k < 4; ++k)
      if (XMLTreeCopyElementText(display, kLineElements[k], &text))
        SurfaceUTF8ToLatin1(text, LineOf(p, k), kSurfaceDisplayLineBytes);
    for (int k = 0; k < 4; ++k)
      if (XMLTreeCopyElementText(display, kColorElements[k], &text)) {
        char name[kColorNameBytes];
        SurfaceUTF8ToLatin1(text, name, sizeof name);
        p.trackballColor[k] = SurfaceColorFromName(name);
      }
  }
  const XMLTree* controls = XMLTreeFindElement(page, "pagecontrols", &found);
  if (!controls) return;
  int32_t entry = 0;
  ForEachChildNamed(controls, "control", [&](const XMLTree* control) {
    // Controls fill the page's slots in file order; any beyond kSurfaceControlsPerPage are
    // ignored, and slots the file does not reach keep their values.
    if (entry < kSurfaceControlsPerPage) ReadControl(control, SurfacesCtx().definitions.controls[index - 1][entry++]);
  });
}

}  // namespace

QVStatus SurfaceWriteControlDefinition(FILE* stream, const SurfaceControlDefinition* first, int32_t count) {
  QVFirstFailure f;
  for (int32_t i = 0; first && i < count; ++i) {
    const SurfaceControlDefinition& d = first[i];
    // Placeholders are left out of the file entirely, so reading the file back leaves those slots
    // untouched.
    if (d.action == kSurfaceActionPlaceholder) continue;
    if (XMLWriteOpenTag(stream, "control", nullptr) < 0) f.Note(kQVErrIO);
    f.Note(XMLWriteTextElement(stream, "controlid", SurfaceControlIDName(d.controlID)));
    f.Note(XMLWriteTextElement(stream, "action", SurfaceActionName(d.action)));
    // Targets equal to kSurfaceNoTarget and scales of exactly 0 are omitted, while updateleds is
    // written for every control.
    if (d.targetControl != kSurfaceNoTarget)
      f.Note(XMLWriteTextElement(stream, "targetcontrol", SurfaceFieldName(d.targetControl)));
    if (d.target1 != kSurfaceNoTarget) f.Note(XMLWriteTextElement(stream, "target1", SurfaceFieldName(d.target1)));
    if (d.target2 != kSurfaceNoTarget) f.Note(XMLWriteTextElement(stream, "target2", SurfaceFieldName(d.target2)));
    // NaN compares unequal to 0 and is written too.
    if (!(d.scaleX == 0.0f)) f.Note(WriteReal(stream, "scalex", d.scaleX));
    if (!(d.scaleY == 0.0f)) f.Note(WriteReal(stream, "scaley", d.scaleY));
    f.Note(XMLWriteBoolElement(stream, "updateleds", d.updateLEDs != 0));
    if (XMLWriteCloseTag(stream, "control") < 0) f.Note(kQVErrIO);
  }
  return f.status;
}

QVStatus SurfaceWriteDefinitionsTo(FILE* stream, const char* dateText) {
  QVFirstFailure f;
  const int32_t level = XMLIndentLevel();
  // Writes from indent level 0 and restores the caller's level afterwards, whether or not anything
  // failed.
  XMLSetIndentLevel(0);
  char comment[160];
  // A null date leaves the date comment blank.
  std::snprintf(comment, sizeof comment, "<!-- Date:      %s     -->\n", dateText ? dateText : "");
  f.Note(XMLWriteString(stream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  f.Note(XMLWriteString(stream, "<!-- File Type: Knobwell KB-1 Control Surface Definitions   -->\n"));
  f.Note(XMLWriteString(stream, "<!-- Creator:   Quorvane Velmora   -->\n"));
  f.Note(XMLWriteString(stream, comment));
  if (XMLWriteOpenTag(stream, "knobwellsettings", nullptr) < 0) f.Note(kQVErrIO);
  // Every page from 1 to kSurfacePageCount is written, active or not.
  for (int32_t page = 1; page <= kSurfacePageCount; ++page) f.Note(WritePage(stream, page));
  if (XMLWriteCloseTag(stream, "knobwellsettings") < 0) f.Note(kQVErrIO);
  XMLSetIndentLevel(level);
  return f.status;
}

QVStatus SurfaceWriteDefinitions(const char* path, const char* /*name*/) {
  QVOutputFile file;
  QVStatus status = QVOutputFileOpen(path, &file);
  if (status != kQVNoErr) return status;
  status = SurfaceWriteDefinitionsTo(file.stream, DateText().c_str());
  if (status != kQVNoErr) {
    // After a write failure the output file is abandoned rather than committed.
    QVOutputFileAbandon(&file);
    return status;
  }
  status = QVOutputFileCommit(&file);
  if (status != kQVNoErr) return status;
  // The type and creator are a courtesy: the file is whole without them.
  QVIgnoreStatus(QVChangeTypeAndCreatorFromPath(path, QVFourCC("QVc3"), QVFourCC("VLws")));
  return kQVNoErr;
}

bool SurfaceReadDefinitionsFromBytes(const char* bytes, size_t length, const char** why) {
  const char* ignored = nullptr;
  // why may be null; the reason then goes to a local and is dropped.
  if (!why) why = &ignored;
  std::unique_ptr<XMLTree> tree = XMLTreeCreateFromBytes(bytes, length);
  if (!tree) return *why = "it is not an XML file", false;
  bool found = false;
  const XMLTree* root = XMLTreeFindElement(tree.get(), "knobwellsettings", &found);
  if (!root) return *why = "it holds no control surface definitions (no knobwellsettings element)", false;
  const XMLTree* parent = nullptr;
  const XMLTree* first = FindWithParent(root, "page", &parent);
  if (!first) return *why = "it defines no page", false;
  bool walking = false;
  // Reads the first page and every later element under the same parent, in order; elements before
  // it and pages under other parents are not read.
  for (const XMLTree& sibling : parent->children) {
    if (&sibling == first) walking = true;
    if (walking && sibling.kind == XMLTree::kElement) ReadPage(&sibling);
  }
  return true;
}

bool SurfaceLoadDefinitionsFile(const char* path, std::string* why) {
  std::string bytes;
  const QVStatus status = path ? PLReadFileContents(path, kMaxFileBytes, &bytes) : kQVErrParam;
  if (status != kQVNoErr) {
    // A kQVErrParam status is reported as exceeding the size limit; any other failure takes the
    // platform's reason.
    if (why) *why = status == kQVErrParam ? "the file is larger than 4 MB" : PLReadFailureReason(status);
    return false;
  }
  const char* reason = nullptr;
  // Every refusal happens before the first page is read, so on failure the tables are unchanged.
  if (SurfaceReadDefinitionsFromBytes(bytes.data(), bytes.size(), &reason)) return true;
  if (why) *why = reason;
  return false;
}

QVStatus SurfaceReadDefinitions(const char* path) {
  // Silent: a file it cannot use leaves the tables as they were.
  SurfaceLoadDefinitionsFile(path, nullptr);
  // The result is always kQVNoErr, even when the file is missing or unreadable.
  return kQVNoErr;
}
