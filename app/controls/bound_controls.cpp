/*
 * Binds value sliders and other controls to 32-bit words of the settings record through control
 * properties. The properties hold the record's base, a byte offset, a change procedure and the
 * composite VFValueSlider. Conversions map control values (int32, times 65,536 when scaled) to
 * field bits (a float, or an integer that is 16.16 when scaled) and back. Each write passes
 * through Store, which reports whether the field changed. Only a change triggers the change
 * procedure, the readout redraw, the enabling of enclosing tabs and, on request, the preview
 * update; the control-surface refresh in VFWriteControlValue runs either way. Services and the
 * offset-to-control table are shared state kept in ControlsCtx().bound.
 */
#include "app/controls/bound_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/controls/controls_context.h"
#include "app/controls/tab_group.h"
#include "app/state/interface_colors.h"
#include "app/state/ui_state.h"
#include "app/views/central_update.h"
#include "platform/ui/toolkit.h"
#include "support/strings.h"

namespace {

// Property under which every part of a value slider carries its composite. VFAttachValueSlider
// sets it and VFGetValueSlider reads it.
constexpr uint32_t kPropRecord = QVFourCC("vsrc");

// The default preview service redraws the result frame from the source frame using the working
// settings.
void CentralUpdate() { UpdatePreview(gSourceFrame, gResultFrame, &gUISettings, true); }

// The field a value control writes, or null when it has no binding.
uint8_t* FieldOf(TKControl* control) {
  auto* base = static_cast<uint8_t*>(VFGetPointerProperty(control, kVFPropBase));
  if (!base) return nullptr;
  // A missing offset reads as -1. Any offset that leaves fewer than 4 bytes before the record's
  // end also yields null, so a binding never writes past the record.
  const int32_t offset = VFGetInt32Property(control, kVFPropOffset, -1);
  if (offset < 0 || offset > kVLSettingsByteCount - 4) return nullptr;
  return base + offset;
}

uint32_t LoadWord(const uint8_t* field) {
  uint32_t bits;
  std::memcpy(&bits, field, 4);
  return bits;
}

void StoreWord(uint8_t* field, uint32_t bits) { std::memcpy(field, &bits, 4); }

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// trunc(value) as a 32-bit integer, clamped in double first so that no value
// (NaN reads as 0) can overflow the conversion.
int32_t Truncated(double value) {
  if (std::isnan(value)) return 0;
  return int32_t(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

void RedrawReadout(TKControl* control) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (record && record->readout) TKDrawControl(record->readout);
}

// After a change of the field: change procedure, readout, enclosing tabs,
// and the picture when asked.
void AfterChange(TKControl* control, uint32_t newBits, bool reprocess) {
  // The change procedure sees the new bits before the readout is redrawn and the tabs are enabled.
  if (auto proc = reinterpret_cast<VFChangeProc>(VFGetPointerProperty(control, kVFPropChange)))
    proc(control, newBits, reprocess);
  RedrawReadout(control);
  EnableEnclosingTabs(control, 1, true);
}

}  // namespace

VFServices& VFGetServices() { return ControlsCtx().bound.services; }

// Only the preview update is set; the control-surface hooks stay null until they are assigned
// through VFGetServices.
VFServices VFStartServices() { return VFServices{CentralUpdate, nullptr, nullptr, nullptr, nullptr}; }

void VFUpdatePreview() {
  const VFServices& services = VFGetServices();
  if (services.updatePreview) services.updatePreview();
}

VFValueSlider* VFGetValueSlider(TKControl* control) {
  return control ? static_cast<VFValueSlider*>(VFGetPointerProperty(control, kPropRecord)) : nullptr;
}

void VFRegisterControl(TKControl** table, uint32_t offset, TKControl* control) {
  // The table is indexed by word, so offset 8 goes to entry 2 and offset 9 shares that entry.
  // Offsets beyond the record are ignored.
  if (table && offset / 4 < uint32_t(kVLSettingsWordCount)) table[offset / 4] = control;
}

TKControl* VFControlAtOffset(uint32_t offset) {
  return offset / 4 < uint32_t(kVLSettingsWordCount) ? ControlsCtx().bound.settingsControls[offset / 4] : nullptr;
}

bool VFFloatsDiffer(float a, float b) {
  // A NaN differs from any number. Two NaNs differ only when their bit patterns do. Otherwise
  // ordinary comparison applies, so +0 and -0 count as equal.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) != std::isnan(b) || FloatBits(a) != FloatBits(b);
  return a != b;
}

int32_t VFControlValueForField(const VFValueSlider* record, uint32_t fieldBits) {
  // A missing record is read as a correction slider (scaled float).
  const uint32_t flags = record ? record->flags : kVFCorrectionSlider;
  // Integer fields, including 16.16 ones, already hold control units; the bits are simply read as
  // signed.
  if (!(flags & kVFFloatField)) return int32_t(fieldBits);
  const double value = BitsFloat(fieldBits);
  // A scaled float of 1.5 gives the control value 98304.
  return Truncated((flags & kVFScaled) ? value * 65536.0 : value);
}

float VFFieldValueAsFloat(const VFValueSlider* record, uint32_t fieldBits) {
  const uint32_t flags = record ? record->flags : kVFCorrectionSlider;
  if (flags & kVFFloatField) return BitsFloat(fieldBits);
  // 16.16 bits 0x00018000 give 1.5.
  if (flags & kVFScaled) return float(double(int32_t(fieldBits)) / 65536.0);
  return float(int32_t(fieldBits));
}

namespace {

// Stores the new field bits; true when the field changed (for a float
// field by value, a change to or from NaN included; else by word).
bool Store(const VFValueSlider* record, uint8_t* field, uint32_t newBits) {
  // The new bits are written even when nothing changed; only the return value differs.
  const uint32_t oldBits = LoadWord(field);
  StoreWord(field, newBits);
  if (record->flags & kVFFloatField) return VFFloatsDiffer(BitsFloat(oldBits), BitsFloat(newBits));
  return oldBits != newBits;
}

}  // namespace

void VFWriteControlValue(TKControl* control, int32_t raw, bool reprocess) {
  VFValueSlider* record = VFGetValueSlider(control);
  uint8_t* field = FieldOf(control);
  if (!record || !field) return;
  uint32_t newBits = uint32_t(raw);
  if (record->flags & kVFFloatField)
    newBits = FloatBits((record->flags & kVFScaled) ? float(raw) * (1.0f / 65536.0f) : float(raw));
  const bool changed = Store(record, field, newBits);
  if (changed) AfterChange(control, newBits, reprocess);
  const VFServices& services = VFGetServices();
  // The control-surface refresh runs whether or not the field changed.
  if (services.tangentRefreshValue) services.tangentRefreshValue(control);
  if (reprocess && changed) VFUpdatePreview();
}

void VFWriteFloatToSettings(TKControl* control, float value, bool reprocess) {
  VFValueSlider* record = VFGetValueSlider(control);
  uint8_t* field = FieldOf(control);
  if (!record || !field) return;
  uint32_t newBits = FloatBits(value);
  if (!(record->flags & kVFFloatField)) {
    // 16.16 or plain integer: stored and compared in the field's own unit.
    const double unit = (record->flags & kVFScaled) ? 65536.0 : 1.0;
    // For example, 1.5 into a 16.16 field stores 98304, and 2.9 into a plain integer field stores
    // 2.
    newBits = uint32_t(Truncated(double(value) * unit));
  }
  // An unchanged field gets no change procedure, no tab enabling and no preview update.
  if (!Store(record, field, newBits)) return;
  AfterChange(control, newBits, reprocess);
  if (reprocess) VFUpdatePreview();
}

void VFSetFloatValue(TKControl* control, float value, bool reprocess) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (!control || !record) return;
  // The slider shows the truncated value (0.123456 scaled gives 8090). The float field itself
  // still receives the full value through VFWriteFloatToSettings.
  const int32_t raw = Truncated((record->flags & kVFScaled) ? double(value) * 65536.0 : double(value));
  TKSetControlValue(record->slider, raw);
  VFUpdateValueText(control, raw);
  VFWriteFloatToSettings(control, value, reprocess);
}

// Copies the field into the slider and its text without storing anything or calling the change
// procedure.
void VFRefreshFromSettings(TKControl* control) {
  VFValueSlider* record = VFGetValueSlider(control);
  uint8_t* field = FieldOf(control);
  if (!record || !field) return;
  const int32_t raw = VFControlValueForField(record, LoadWord(field));
  TKSetControlValue(record->slider, raw);
  VFUpdateValueText(control, raw);
}

void VFUpdateValueText(TKControl* control, int32_t raw) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (!record) return;
  if (record->editField) {
    char text[64];
    // Raw 98304 on a scaled control prints "1.5000" before trailing zeros are stripped.
    const double value = (record->flags & kVFScaled) ? raw / 65536.0 : double(raw);
    std::snprintf(text, sizeof text, "%1.4f", value);
    QVStripTrailingZeros(text);
    TKSetEditText(record->editField, text);
  }
  if (record->readout) TKDrawControl(record->readout);
  if (record->editField) TKDrawControl(record->editField);
}

void VFSetPointerProperty(TKControl* control, uint32_t tag, const void* pointer) {
  if (!control) return;
  // The pointer travels as the bytes of a uintptr_t. VFGetPointerProperty reads it back, and gives
  // null when the property is absent.
  const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
  TKSetControlProperty(control, kVFCreator, tag, &value, sizeof value);
}

void* VFGetPointerProperty(TKControl* control, uint32_t tag) {
  uintptr_t value = 0;
  if (!control || TKGetControlProperty(control, kVFCreator, tag, &value, sizeof value, nullptr) != kQVNoErr) return nullptr;
  return reinterpret_cast<void*>(value);
}

int32_t VFGetInt32Property(TKControl* control, uint32_t tag, int32_t missing) {
  int32_t value = missing;
  // An absent property or a failed lookup answers the caller's default.
  if (!control || TKGetControlProperty(control, kVFCreator, tag, &value, sizeof value, nullptr) != kQVNoErr) return missing;
  return value;
}

void VFSetChangeProc(TKControl* control, VFChangeProc proc) {
  VFSetPointerProperty(control, kVFPropChange, reinterpret_cast<const void*>(proc));
}

void VFSetPopupChangeProc(TKControl* popup, VFPopupChangeProc proc) {
  VFSetPointerProperty(popup, kVFPropChange, reinterpret_cast<const void*>(proc));
}

void VFSetDefaultValue(TKControl* control, uint32_t fieldBits) {
  if (control) TKSetControlProperty(control, kVFCreator, kVFPropDefault, &fieldBits, sizeof fieldBits);
}

void VFSetLinkedControl(TKControl* control, TKControl* other) { VFSetPointerProperty(control, kVFPropLinked, other); }

TKControl* VFGetLinkedControl(TKControl* control) {
  return static_cast<TKControl*>(VFGetPointerProperty(control, kVFPropLinked));
}

void VFGetControlValue32(TKControl* control, int32_t* out) {
  if (control && out) *out = TKGetControlValue(control);
}

void VFGetControlValue16(TKControl* control, int16_t* out) {
  // Values outside the 16-bit range keep only their low 16 bits.
  if (control && out) *out = int16_t(TKGetControlValue(control));
}

void VFSetControlValue32(TKControl* control, int32_t value) {
  if (control) TKSetControlValue(control, value);
}

void VFSetControlValue16(TKControl* control, int16_t value) {
  if (control) TKSetControlValue(control, value);
}

void VFEnableWithLabel(TKControl* control, bool enable) {
  if (!control) return;
  TKSetControlEnabled(control, enable);
  TKWindow* window = TKGetControlWindow(control);
  // The label is the control in the same window with the label signature and the same ID number.
  if (TKControl* label = TKFindControlByID(window, TKControlID{kVFSigLabel, TKGetControlID(control).id}))
    TKSetControlEnabled(label, enable);
}

void VFShowControlGroup(TKControl* control, bool show) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (!record) return;
  // Only the slider, readout and label are shown or hidden; the edit field keeps its visibility.
  for (TKControl* part : {record->slider, record->readout, record->label})
    if (part) TKSetControlVisible(part, show);
}

void VFSetValueRange(TKControl* control, double min, double max, double typedMin, double typedMax) {
  VFValueSlider* record = VFGetValueSlider(control);
  if (!record) return;
  // Ranges arrive in field units and are scaled into control units, so a maximum of 2.0 on a
  // scaled control becomes 131072.
  const double s = (record->flags & kVFScaled) ? 65536.0 : 1.0;
  TKSetControlMinimum(record->slider, Truncated(min * s));
  TKSetControlMaximum(record->slider, Truncated(max * s));
  if (record->editField) {
    const int32_t lo = Truncated(typedMin * s), hi = Truncated(typedMax * s);
    // The typed limits are kept as properties on the edit field, in control units.
    TKSetControlProperty(record->editField, kVFCreator, kVFPropTypedMin, &lo, sizeof lo);
    TKSetControlProperty(record->editField, kVFCreator, kVFPropTypedMax, &hi, sizeof hi);
  }
}

void VFMarkTabsEnabled(TKControl* control) {
  if (control) EnableEnclosingTabs(control, 1, true);
}

void VFSetControlText(TKControl* control, const char* text) {
  if (control) TKSetEditText(control, text ? text : "");
}

TKFont VFControlFont() {
  TKFont font;
  font.family = "Lucida Grande";
  font.size = 11;
  return font;
}

TKColor VFColor(int entry) { return UIInterfaceColor(entry); }

// Defers entirely to the interface colour procedure.
QVStatus VFControlColorProc(TKControl* control, int32_t message, TKColor* color) {
  return UIInterfaceColorProc(control, message, color);
}

void VFAttachValueSlider(TKControl* part, VFValueSlider* record) { VFSetPointerProperty(part, kPropRecord, record); }
