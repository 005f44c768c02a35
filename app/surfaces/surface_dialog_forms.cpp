/*
 * Turns surface control definitions and page headers into the plain values the definition dialogs
 * show, and turns edited values back into definitions. A table of target rows, built once from
 * settings field names, lists what a control can drive (sliders, hue wheels, tint angles and check
 * boxes), grouped by separator rows, and dialogs address it by 1-based row number. Each Fill
 * function reads an entry into a form and each Apply function writes a form back, mapping popup
 * items to actions through kRotationActions and kClickActions and target rows to byte offsets from
 * core's field lookup. Apply also resets the fields its form does not show, so an entry written
 * through a form holds only what that dialog can express.
 */
#include "app/surfaces/surface_dialog_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/surfaces/surface_text.h"
#include "core/settings_record.h"

namespace {

// One row of the target table: the settings field's byte offset, the text the popups show, and the
// row kind that decides which popups list the row and which action it gets.
struct Row {
  int32_t field;
  std::string name;
  int32_t kind;
};

// Looks the name up in core's settings field list; -1 when core has no field by that name.
int32_t FieldOf(const std::string& name) {
  const VLSettingsFieldName* f = VL_FindSettingsField(name.c_str());
  return f ? int32_t(f->offset) : -1;
}

// Separator rows carry field 0, which could also be a real offset, so any lookup by field must
// skip them by kind.
void Separator(std::vector<Row>& rows) { rows.push_back({0, "-", kSurfaceTargetSeparator}); }

// Rows for fields core does not know are dropped without notice, so later rows move up and row
// numbers depend on which fields exist.
void Add(std::vector<Row>& rows, const std::string& field, const std::string& name, int32_t kind) {
  const int32_t offset = FieldOf(field);
  if (offset >= 0) rows.push_back({offset, name, kind});
}

// Builds the rows in menu order, joining field names and display names from the same parts; for
// example range "master" with part "hue" gives field "hsl_master_hue", shown as "HSL Master Hue".
std::vector<Row> BuildRows() {
  std::vector<Row> rows;
  Add(rows, "inputControls_highlight_recovery", "Input Highlight Recovery", kSurfaceTargetSlider);
  Separator(rows);
  static const char* const kRanges[4][2] = {
      {"master", "Master"}, {"highlights", "Highlights"}, {"midtones", "Midtones"}, {"shadows", "Shadows"}};
  static const char* const kHSL[9][2] = {{"hue", "Hue"},
                                         {"saturation", "Saturation"},
                                         {"vibrance", "Vibrance"},
                                         {"brightness", "Brightness"},
                                         {"contrast", "Contrast"},
                                         {"contrastCenter", "Contrast Center"},
                                         {"gain", "Gain"},
                                         {"gamma", "Gamma"},
                                         {"pedestal", "Pedestal"}};
  for (const auto& r : kRanges) {
    for (const auto& f : kHSL)
      Add(rows, std::string("hsl_") + r[0] + "_" + f[0], std::string("HSL ") + r[1] + " " + f[1], kSurfaceTargetSlider);
    Separator(rows);
  }
  struct Section {
    const char* field;
    const char* name;
    const char* channels[3][2];
  };
  static const Section kSections[3] = {
      {"rgb", "RGB", {{"r", "Red"}, {"g", "Green"}, {"b", "Blue"}}},
      {"cmy", "CMY", {{"c", "Cyan"}, {"m", "Magenta"}, {"y", "Yellow"}}},
      {"ycbcr", "YCbCr", {{"y", "Y"}, {"cb", "Cb"}, {"cr", "Cr"}}},
  };
  static const char* const kParts[3][2] = {{"gain", "Gain"}, {"gamma", "Gamma"}, {"ped", "Pedestal"}};
  // For each colour space and range this adds the three shared parts first, then each channel's
  // three parts, then a separator; for example "rgb_highlights_g_ped" is shown as "RGB Highlights
  // Green Pedestal".
  for (const Section& s : kSections) {
    for (const auto& r : kRanges) {
      const std::string field = std::string(s.field) + "_" + r[0] + "_";
      const std::string name = std::string(s.name) + " " + r[1] + " ";
      for (const auto& p : kParts) Add(rows, field + p[0], name + p[1], kSurfaceTargetSlider);
      for (const auto& c : s.channels)
        for (const auto& p : kParts)
          Add(rows, field + c[0] + "_" + p[0], name + c[1] + " " + p[1], kSurfaceTargetSlider);
      Separator(rows);
    }
  }
  static const char* const kWheels[4][2] = {
      {"master", "Master"}, {"shadow", "Shadows"}, {"midtone", "Midtones"}, {"highlight", "Highlights"}};
  // Each wheel adds hue wheel, tint angle and strength in that order. SurfaceFillTrackballForm
  // steps back one row from a tint angle to reach its wheel, and SurfaceApplyTrackballForm
  // addresses the tint angle and strength as the wheel's offset plus 4 and plus 8.
  for (const auto& w : kWheels) {
    const std::string field = std::string("hueoffset_") + w[0] + "_";
    const std::string name = std::string("Hue Offset ") + w[1] + " ";
    Add(rows, field + "huewheel", name + "Hue Wheel", kSurfaceTargetHueWheel);
    Add(rows, field + "tintangle", name + "Tint Angle", kSurfaceTargetTintAngle);
    Add(rows, field + "strength", name + "Strength", kSurfaceTargetSlider);
  }
  Separator(rows);
  static const char* const kSecondary[8][2] = {{"lumatol", "Luma Tolerance"}, {"chromatol", "Chroma Tolerance"},
                                               {"softness", "Softness"},      {"hue", "Hue"},
                                               {"saturation", "Saturation"},  {"gain", "Gain"},
                                               {"gamma", "Gamma"},            {"ped", "Pedestal"}};
  // Six secondaries, 'a' to 'f'; the display letter is the upper-case form, so 'c' gives field
  // prefix "secondary_c_" and name "Secondary C ".
  for (char letter = 'a'; letter <= 'f'; ++letter) {
    const std::string field = std::string("secondary_") + letter + "_";
    const std::string name = std::string("Secondary ") + char(letter - 'a' + 'A') + " ";
    for (const auto& f : kSecondary) Add(rows, field + f[0], name + f[1], kSurfaceTargetSlider);
    Add(rows, field + "invert", name + "Invert", kSurfaceTargetCheckBox);
    Add(rows, field + "hueoffset_huewheel", name + "Hue Offset Hue Wheel", kSurfaceTargetHueWheel);
    Add(rows, field + "hueoffset_tintangle", name + "Hue Offset Tint Angle", kSurfaceTargetTintAngle);
    Add(rows, field + "hueoffset_strength", name + "Hue Offset Strength", kSurfaceTargetSlider);
    Separator(rows);
  }
  Add(rows, "limiter_enable", "Limiter Enable", kSurfaceTargetCheckBox);
  Add(rows, "limiter_preview", "Limiter Preview", kSurfaceTargetCheckBox);
  Add(rows, "limiter_softclip_enable", "Limiter Soft Clip Enable", kSurfaceTargetCheckBox);
  Add(rows, "limiter_softclip_knee", "Limiter Soft Clip Knee", kSurfaceTargetSlider);
  Add(rows, "limiter_softclip_white_level", "Limiter Soft Clip White Level", kSurfaceTargetSlider);
  Add(rows, "limiter_softclip_max_level", "Limiter Soft Clip Max Level", kSurfaceTargetSlider);
  Add(rows, "limiter_luma_max", "Limiter Luma Max", kSurfaceTargetSlider);
  Add(rows, "limiter_chroma_min", "Limiter Chroma Min", kSurfaceTargetSlider);
  Add(rows, "limiter_chroma_max", "Limiter Chroma Max", kSurfaceTargetSlider);
  Separator(rows);
  Add(rows, "outputControls_highlight_recovery", "Output Highlight Recovery", kSurfaceTargetSlider);
  return rows;
}

// Holds the rows and a parallel view for callers: view entry i describes rows[i], and one extra
// sentinel entry with field -1 ends the view.
struct Table {
  std::vector<Row> rows;
  std::vector<SurfaceTargetRow> view;
  Table() : rows(BuildRows()) {
    // The view points at the name strings inside rows; rows is complete before this loop and never
    // resized afterwards, so those pointers stay valid.
    for (const Row& r : rows) view.push_back({r.field, r.name.c_str(), r.kind});
    view.push_back({-1, "", kSurfaceTargetSeparator});
  }
};

const Table& TheTable() {
  // Stays global: built once on first use from constant names alone (the
  // rows' texts are joined from parts), never written after; a cache of a
  // pure function.
  static const Table table;
  return table;
}

constexpr int32_t kNone = kSurfaceNoTarget;

// Rotation items and their actions; 0 marks a separator. Item 7 is the
// settings pane in every dialog, so what a dialog shows is what it stores.
constexpr int32_t kRotationActions[kSurfaceRotationItems + 1] = {
    kSurfaceActionNone,
    kSurfaceActionNone,           kSurfaceActionPlaceholder,   kSurfaceActionAdjustSlider,
    kSurfaceActionPlaceholder,    kSurfaceActionSelectLeftPane, kSurfaceActionSelectRightPane,
    kSurfaceActionSelectSettingsPane, kSurfaceActionPlaceholder, kSurfaceActionWipeLeftPane,
    kSurfaceActionWipeRightPane};

// Index 0 is unused so popup item n reads entry n; the placeholders sit at the separator items 2,
// 5 and 9.
constexpr int32_t kClickActions[kSurfaceClickItems + 1] = {
    kSurfaceActionNone,          kSurfaceActionNone,          kSurfaceActionPlaceholder,
    kSurfaceActionToggleControl, kSurfaceActionSetControlValue, kSurfaceActionPlaceholder,
    kSurfaceActionToggleLeftPane, kSurfaceActionToggleRightPane, kSurfaceActionToggleSettingsPane,
    kSurfaceActionPlaceholder,   kSurfaceActionSaveSettings,  kSurfaceActionRestoreSettings};

// The four colours the page dialog's colour popups offer, popup item n at index n-1.
constexpr uint32_t kColorItems[4] = {kSurfaceBlack, kSurfaceRed, kSurfaceGreen, kSurfaceBlue};

// Sets all three targets to "not set", for entries whose action needs no field.
void ClearTargets(SurfaceControlDefinition* e) {
  e->targetControl = kNone;
  e->target1 = kNone;
  e->target2 = kNone;
}

// Ids 88 to 93, the six encoders from kSurfaceEncoderS1 on, whose default scale when not adjusting
// is 0.25 rather than 1.
bool IsEncoderS(int32_t id) { return id >= kSurfaceEncoderS1 && id <= kSurfaceEncoderS1 + 5; }

}  // namespace

// The returned array has SurfaceTargetRowCount() rows plus the sentinel, so a caller can walk it
// until field is -1.
const SurfaceTargetRow* SurfaceTargetTable() { return TheTable().view.data(); }
int32_t SurfaceTargetRowCount() { return int32_t(TheTable().rows.size()); }

// Rows are numbered from 1; 0 or a number past the last row gives null, which the Apply functions
// treat as no target.
const SurfaceTargetRow* SurfaceTargetRowAt(int32_t row) {
  if (row < 1 || row > SurfaceTargetRowCount()) return nullptr;
  return &TheTable().view[size_t(row - 1)];
}

// Returns the 1-based row of the first non-separator row with that byte offset, or 0 when none
// matches; kSurfaceNoTarget and any other negative offset give 0 at once.
int32_t SurfaceTargetRowOfField(int32_t field) {
  if (field < 0) return 0;
  const auto& rows = TheTable().rows;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind != kSurfaceTargetSeparator && rows[i].field == field) return int32_t(i + 1);
  return 0;
}

// Decides which rows a target popup shows: knob popups get sliders and tint angles, trackball
// popups hue wheels as well, and both keep the separators so the groups stay apart.
bool SurfaceTargetMenuLists(SurfaceTargetMenu menu, const SurfaceTargetRow& row) {
  switch (menu) {
    case SurfaceTargetMenu::kRotation:
      return row.kind == kSurfaceTargetSeparator || row.kind == kSurfaceTargetSlider ||
             row.kind == kSurfaceTargetTintAngle;
    case SurfaceTargetMenu::kTrackball:
      return row.kind == kSurfaceTargetSeparator || row.kind == kSurfaceTargetSlider ||
             row.kind == kSurfaceTargetHueWheel || row.kind == kSurfaceTargetTintAngle;
    case SurfaceTargetMenu::kClick:
      return row.kind == 5 || row.kind == kSurfaceTargetCheckBox;
  }
  return false;
}

// Maps a stored action to its rotation popup item. The three adjust actions all show as the adjust
// item; the rest are searched from item 5, past None, the adjust item and the separators; the
// placeholder and any action not listed show as item 1, None.
int32_t SurfaceRotationItemForAction(int32_t action) {
  if (action >= kSurfaceActionAdjustSlider && action <= kSurfaceActionAdjustHueAngle) return kSurfaceRotationAdjust;
  for (int32_t item = 5; item <= kSurfaceRotationItems; ++item)
    if (kRotationActions[item] == action && action != kSurfaceActionPlaceholder) return item;
  return 1;
}

// Separators and items outside 1 to kSurfaceRotationItems read as None, so a form never stores a
// placeholder.
int32_t SurfaceRotationActionForItem(int32_t item) {
  if (item < 1 || item > kSurfaceRotationItems || SurfaceRotationItemIsSeparator(item)) return kSurfaceActionNone;
  return kRotationActions[item];
}

// Items 2, 4 and 8, the positions of the placeholders in kRotationActions.
bool SurfaceRotationItemIsSeparator(int32_t item) { return item == 2 || item == 4 || item == 8; }

// The same mapping for the click popup, searched from item 3; kSurfaceActionSaveSettings gives
// item 10, and an unlisted action gives item 1.
int32_t SurfaceClickItemForAction(int32_t action) {
  for (int32_t item = 3; item <= kSurfaceClickItems; ++item)
    if (kClickActions[item] == action && action != kSurfaceActionPlaceholder) return item;
  return 1;
}

// As for rotation, separators and out-of-range items give None.
int32_t SurfaceClickActionForItem(int32_t item) {
  if (item < 1 || item > kSurfaceClickItems || SurfaceClickItemIsSeparator(item)) return kSurfaceActionNone;
  return kClickActions[item];
}

bool SurfaceClickItemIsSeparator(int32_t item) { return item == 2 || item == 5 || item == 9; }

std::string SurfaceFormatFloat(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%1.8f", double(value));
  std::string s = text;
  const size_t point = s.find('.');
  if (point == std::string::npos) return s;
  while (s.size() > point + 2 && s.back() == '0') s.pop_back();
  return s;
}

// Reads a whole number from edit text. Blanks and tabs around it are allowed, but leftover text,
// an empty field, a non-finite value or a magnitude over 3.0e38 gives 0, which keeps the float
// conversion in range; " 1.5 " gives 1.5 and "1.5x" gives 0.
float SurfaceParseNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != 0 || !std::isfinite(v) || std::fabs(v) > 3.0e38) return 0;
  return float(v);
}

// Searches a page's table in list order. A controlID of 0 ends the list, so entries after the
// first zero are never found and a search for id 0 always gives -1; a null table also gives -1.
int32_t SurfaceFindControlEntry(const SurfaceControlDefinition* table, int32_t controlID) {
  if (!table) return -1;
  for (int32_t i = 0; i < kSurfaceControlsPerPage; ++i) {
    if (table[i].controlID == 0) return -1;
    if (table[i].controlID == controlID) return i;
  }
  return -1;
}

// Popup items 1 to 4 give their colour; any other item gives black.
uint32_t SurfaceColorOfItem(int32_t item) { return item >= 1 && item <= 4 ? kColorItems[item - 1] : kSurfaceBlack; }

// A colour word other than the four listed starts at item 1, so applying the form unchanged writes
// black for it. Display lines are read as at most 25 Latin-1 characters and converted to UTF-8 for
// the edit fields.
void SurfaceFillPageForm(const SurfacePageDefinition& page, SurfacePageForm* form) {
  form->active = page.active != 0;
  for (int32_t i = 0; i < 4; ++i) {
    form->colorItem[i] = 1;
    for (int32_t item = 1; item <= 4; ++item)
      if (page.trackballColor[i] == kColorItems[item - 1]) form->colorItem[i] = item;
  }
  const char* const lines[4] = {page.leftLine1, page.leftLine2, page.rightLine1, page.rightLine2};
  for (int32_t i = 0; i < 4; ++i) form->lines[i] = SurfaceLatin1ToUTF8(lines[i], kSurfaceDisplayLineBytes - 1);
}

// The reverse of SurfaceFillPageForm: popup items become colour words and the lines go back to
// Latin-1 within the 26-byte fields.
void SurfaceApplyPageForm(const SurfacePageForm& form, SurfacePageDefinition* page) {
  page->active = form.active ? 1 : 0;
  for (int32_t i = 0; i < 4; ++i) page->trackballColor[i] = SurfaceColorOfItem(form.colorItem[i]);
  char* const lines[4] = {page->leftLine1, page->leftLine2, page->rightLine1, page->rightLine2};
  for (int32_t i = 0; i < 4; ++i) SurfaceUTF8ToLatin1(form.lines[i], lines[i], kSurfaceDisplayLineBytes);
}

// Knob entries keep their field in target1. The target popup starts at that row only for adjust
// actions; otherwise, or when the field is not in the table, it starts at row 1.
void SurfaceFillKnobForm(const SurfaceControlDefinition& entry, SurfaceRotationForm* form) {
  form->actionItem = SurfaceRotationItemForAction(entry.action);
  form->scaleText = SurfaceFormatFloat(entry.scaleX);
  form->targetActive = form->actionItem == kSurfaceRotationAdjust;
  const int32_t row = form->targetActive ? SurfaceTargetRowOfField(entry.target1) : 0;
  form->targetRow = row > 0 ? row : 1;
}

// Stores an adjust action only when the chosen row is a slider or a tint angle, and the row kind
// picks which one; choosing adjust without such a row stores None. In every case scaleY and
// updateLEDs are cleared, since the knob dialog shows neither.
void SurfaceApplyKnobForm(const SurfaceRotationForm& form, SurfaceControlDefinition* entry) {
  const SurfaceTargetRow* row = SurfaceTargetRowAt(form.targetRow);
  const bool adjust = form.actionItem == kSurfaceRotationAdjust && row &&
                      (row->kind == kSurfaceTargetSlider || row->kind == kSurfaceTargetTintAngle);
  if (adjust) {
    entry->action = row->kind == kSurfaceTargetTintAngle ? kSurfaceActionAdjustHueAngle : kSurfaceActionAdjustSlider;
    entry->target1 = row->field;
    entry->target2 = kNone;
    entry->scaleX = SurfaceParseNumber(form.scaleText);
    // A tint angle is turned through its hue wheel, the word before it.
    entry->targetControl = row->kind == kSurfaceTargetTintAngle ? row->field - 4 : row->field;
  } else {
    entry->action = form.actionItem == kSurfaceRotationAdjust ? kSurfaceActionNone
                                                              : SurfaceRotationActionForItem(form.actionItem);
    ClearTargets(entry);
    // Entries that do not adjust get a default scale: 0.25 for the S encoders and 1.0 for every
    // other knob.
    entry->scaleX = IsEncoderS(entry->controlID) ? 0.25f : 1.0f;
  }
  entry->scaleY = 0;
  entry->updateLEDs = 0;
}

// A trackball entry keeps its scale in scaleX, or only in scaleY for a Y-axis hue wheel, so the
// form shows whichever is nonzero.
void SurfaceFillTrackballForm(const SurfaceControlDefinition& entry, SurfaceRotationForm* form) {
  form->actionItem = SurfaceRotationItemForAction(entry.action);
  form->scaleText = SurfaceFormatFloat(entry.scaleX != 0 ? entry.scaleX : entry.scaleY);
  form->targetActive = form->actionItem == kSurfaceRotationAdjust;
  int32_t row = form->targetActive ? SurfaceTargetRowOfField(entry.target1) : 0;
  // A hue wheel's entry names its tint angle; the wheel's own row is the one before.
  if (row > 1 && entry.action == kSurfaceActionAdjustHueOffset && entry.target2 != kNone) --row;
  form->targetRow = row > 0 ? row : 1;
}

// axis 0 writes the X entry and any other value the Y entry. Non-adjusting choices clear the
// targets and set 0.04 on both axes.
void SurfaceApplyTrackballForm(const SurfaceRotationForm& form, int32_t axis, SurfaceControlDefinition* entry) {
  const SurfaceTargetRow* row = SurfaceTargetRowAt(form.targetRow);
  const bool adjust = form.actionItem == kSurfaceRotationAdjust && row && row->kind >= kSurfaceTargetSlider &&
                      row->kind <= kSurfaceTargetTintAngle;
  entry->updateLEDs = 0;
  if (!adjust) {
    entry->action = form.actionItem == kSurfaceRotationAdjust ? kSurfaceActionNone
                                                              : SurfaceRotationActionForItem(form.actionItem);
    ClearTargets(entry);
    entry->scaleX = entry->scaleY = 0.04f;
    return;
  }
  const float scale = SurfaceParseNumber(form.scaleText);
  entry->target1 = row->field;
  entry->target2 = kNone;
  // Example with a wheel at offset 200: the wheel row stores targetControl 200, target1 204 and
  // target2 208; its tint angle row at 204 stores targetControl 200 and target1 204.
  switch (row->kind) {
    case kSurfaceTargetTintAngle:
      entry->action = kSurfaceActionAdjustHueAngle;
      entry->targetControl = row->field - 4;
      break;
    case kSurfaceTargetHueWheel:
      entry->action = kSurfaceActionAdjustHueOffset;
      entry->target1 = row->field + 4;  // the wheel's tint angle
      entry->target2 = row->field + 8;  // and its strength
      entry->targetControl = row->field;
      break;
    default:
      entry->action = kSurfaceActionAdjustSlider;
      entry->targetControl = row->field;
      break;
  }
  // X entries hold the scale in scaleX only. Y entries hold it in scaleY and also in scaleX,
  // except a hue wheel, whose scaleX stays 0; that zero is what makes SurfaceFillTrackballForm
  // read scaleY back.
  if (axis == 0) {
    entry->scaleX = scale;
    entry->scaleY = 0;
  } else {
    entry->scaleY = scale;
    entry->scaleX = row->kind == kSurfaceTargetHueWheel ? 0 : scale;
  }
}

// None (item 1) disables every field. Toggle and set-value both enable the target, and set-value
// alone also enables the second flag; Save and Restore Settings (items 10 and 11 in kClickActions)
// share one pattern, and every other item enables only the third flag.
SurfaceClickFieldStates SurfaceClickStates(int32_t actionItem) {
  switch (actionItem) {
    case 1: return {false, false, false};
    case kSurfaceClickToggle: return {true, false, true};
    case kSurfaceClickSetValue: return {true, true, true};
    case 10:
    case 11: return {false, true, true};
    default: return {false, false, true};
  }
}

// Only toggle and set-value carry a target, so for any other action the popup starts at row 1; the
// value field always shows scaleX, formatted.
void SurfaceFillClickForm(const SurfaceControlDefinition& entry, SurfaceClickForm* form) {
  form->actionItem = SurfaceClickItemForAction(entry.action);
  form->valueText = SurfaceFormatFloat(entry.scaleX);
  const bool target = form->actionItem == kSurfaceClickToggle || form->actionItem == kSurfaceClickSetValue;
  const int32_t row = target ? SurfaceTargetRowOfField(entry.target1) : 0;
  form->targetRow = row > 0 ? row : 1;
  form->updateLEDs = entry.updateLEDs != 0;
}

// Toggle and set-value need a non-separator row, and without one the entry becomes None with no
// targets. Set-value stores the parsed number in scaleX and toggle stores 0; untargeted actions
// such as Save Settings keep the value field's number in scaleX.
void SurfaceApplyClickForm(const SurfaceClickForm& form, SurfaceControlDefinition* entry) {
  const int32_t action = SurfaceClickActionForItem(form.actionItem);
  const SurfaceTargetRow* row = SurfaceTargetRowAt(form.targetRow);
  const bool targeted = action == kSurfaceActionSetControlValue || action == kSurfaceActionToggleControl;
  if (targeted && row && row->kind != kSurfaceTargetSeparator) {
    entry->action = action;
    entry->target1 = row->field;
    entry->targetControl = row->field;
    entry->target2 = kNone;
    entry->scaleX = action == kSurfaceActionSetControlValue ? SurfaceParseNumber(form.valueText) : 0;
  } else {
    entry->action = targeted ? kSurfaceActionNone : action;
    ClearTargets(entry);
    entry->scaleX = SurfaceParseNumber(form.valueText);
  }
  entry->scaleY = 0;
  entry->updateLEDs = form.updateLEDs ? 1 : 0;
}
