// Colour sample rows (check box, eyedropper, swatch) and the colour-match
// group (eyedropper, the picked colour beside the same colour after the
// correction, and the popup that chooses how values read out).
#include <cstring>

#include "app/controls/bound_controls.h"
#include "app/controls/controls_context.h"
#include "app/controls/color_match_texts.h"
#include "app/controls/color_readout.h"
#include "app/controls/color_swatch.h"
#include "app/controls/composite_controls.h"
#include "app/controls/context_menus.h"
#include "app/controls/labels.h"
#include "app/controls/special_setters.h"
#include "app/state/view_state.h"
#include "platform/ui/toolkit.h"

namespace {

// Picture number passed to both eyedroppers made here; kSampleCursor is the cursor number passed
// with it.
constexpr int32_t kEyedropperPicture = 128;
constexpr int32_t kSampleCursor = 500;


// Fits VFEyedropperProc and ignores the colour and the redraw flag. It is used only by sample
// rows; the match group's eyedropper gets no proc.
void MarkTabsEnabled(TKControl* eyedropper, const float*, bool) { VFMarkTabsEnabled(eyedropper); }

// A new readout mode: the group's swatches, and those of the row that
// receives the same colour, show their values again.
QVStatus ColorMatchModeHandler(TKEvent& e) {
  // Anything but a control hit is returned unhandled.
  if (e.kind != kTKEventControlHit) return kQVErrNotHandled;
  // The popup carries the record attached in VFCreateColorMatchGroup; without one there is nothing
  // to redraw.
  VFSampleRow* row = VFSampleRowOf(e.control);
  if (!row) return kQVErrNotHandled;
  // Swatches read the mode when they draw, so redrawing them is enough to show the new readout.
  VFRedrawParts(row->sampleSwatch, row->resultSwatch, nullptr, nullptr);
  int32_t second = 0;
  // The second target's ID number is kept on the eyedropper. When that property is present, the
  // sample and target swatches with that number in the same window are redrawn too.
  if (row->eyedropper &&
      TKGetControlProperty(row->eyedropper, kVFCreator, kVFPropSecondTarget, &second, sizeof second, nullptr) ==
          kQVNoErr)
    VFRedrawParts(VFFindPart(row->window, kVFSigSampleSwatch, second),
                  VFFindPart(row->window, kVFSigTargetSwatch, second), nullptr, nullptr);
  return kQVNoErr;
}

}  // namespace

TKControl* VFCreateSampleRow(TKWindow* window, TKRect* frame, const char* label, TKControl* parent, void* base,
                             uint32_t rgbOffset, uint32_t enableOffset, int32_t idNumber, TKControl** table) {
  // Fails with nullptr and leaves the caller's frame where it was.
  if (!window || !frame) return nullptr;
  // Parts are laid out from this copy while the caller's frame moves 30 px down for the next row.
  // The frame moves even if the record cannot be made.
  const TKRect f = *frame;
  *frame = TKRectOffset(f, 0, 30);
  VFSampleRow* row = VFNewSampleRow(window);
  if (!row) return nullptr;
  // Across the row: the check box is 72 px wide at f.left, the eyedropper 22 px at +75, and the
  // swatch 44 px at +104. With f.left 10 that spans 10–82, 85–107 and 114–158.
  TKRect boxFrame{f.top, f.left, f.bottom, f.left + 72};
  // Attaching the record to each part lets VFSampleRowOf reach the row from whichever part is hit.
  row->checkBox = VFCreateCheckBox(window, &boxFrame, label, parent, base, enableOffset, idNumber, table, true);
  VFAttachSampleRow(row->checkBox, row);
  TKRect eyeFrame = TKMakeRect(f.left + 75, f.top, 22, 22);
  // eyeFrame is a local copy, so the eyedropper's 24 px move of its frame does not shift the row.
  // The button comes back through row->eyedropper.
  VFCreateEyedropperButton(window, &eyeFrame, parent, base, rgbOffset, idNumber, table, kEyedropperPicture,
                           kSampleCursor, true, false, MarkTabsEnabled, &row->eyedropper);
  VFAttachSampleRow(row->eyedropper, row);
  // A plain sample swatch on rgbOffset that shows no values and is not joined; VFCreateSwatchPane
  // stores it in row->sampleSwatch.
  VFCreateSwatchPane(window, TKMakeRect(f.left + 104, f.top, 44, 22), parent, false, false, false, false, false,
                     rgbOffset, idNumber, row);
  return row->checkBox;
}

QVStatus VFCreateColorMatchGroup(TKWindow* window, TKRect* frame, TKControl* parent, void* base, uint32_t rgbOffset,
                                 int32_t idNumber, TKControl** out) {
  // Cleared first so every failure leaves *out null.
  if (out) *out = nullptr;
  if (!window || !frame) return kQVErrParam;
  const TKRect f = *frame;
  VFSampleRow* row = VFNewSampleRow(window);
  if (!row) return kQVErrMemory;
  // No table and no proc; the last flags ask for no undo and picker behaviour.
  TKRect eyeFrame = f;
  VFCreateEyedropperButton(window, &eyeFrame, parent, base, rgbOffset, idNumber, nullptr, kEyedropperPicture,
                           kSampleCursor, false, true, nullptr, &row->eyedropper);
  VFAttachSampleRow(row->eyedropper, row);
  // Two 65 px joined halves, the sample on the left and the corrected result on the right, form
  // one 130 px box. Both show values. Their offset is 0, so each reads the triple through the
  // row's eyedropper.
  TKControl* sample = VFCreateSwatchPane(window, TKMakeRect(f.left, f.top + 24, 65, 65), parent, true, false, false,
                                         true, true, 0, idNumber, row);
  TKControl* result = VFCreateSwatchPane(window, TKMakeRect(f.left + 65, f.top + 24, 65, 65), parent, true, true,
                                         false, true, false, 0, idNumber, row);
  // The popup's value, starting at 1, is the readout mode.
  TKControl* popup = TKNewPopupButton(window, TKMakeRect(f.left + 2, f.top + 93, 128, 20), "",
                                      VFColorMenu(kVFReadoutMenuID), 1);
  // On failure the parts already made stay in the window, *out stays null and the frame does not
  // move.
  if (!row->eyedropper || !sample || !result || !popup) return kQVErrMemory;
  row->modePopup = popup;
  if (parent) TKEmbedControl(popup, parent);
  // The signature lets swatches that have no popup of their own find this one by searching the
  // window.
  TKSetControlID(popup, TKControlID{kVFSigReadoutPopup, idNumber});
  TKSetControlFont(popup, VFControlFont());
  TKSetControlColorProc(popup, VFControlColorProc);
  VFAttachSampleRow(popup, row);
  TKInstallControlHandler(popup, ColorMatchModeHandler);
  // Entries 11 to 14 are read next. minIndex equals maxIndex there, so each control's long help is
  // the same text as its tag.
  VFFillColorHelpStrings();
  // A help text missing from the list leaves the control without a tag.
  QVIgnoreStatus(SetControlHelpTag(row->eyedropper, kVFHelpStringList, 11, 11));
  QVIgnoreStatus(SetControlHelpTag(sample, kVFHelpStringList, 12, 12));
  QVIgnoreStatus(SetControlHelpTag(result, kVFHelpStringList, 13, 13));
  QVIgnoreStatus(SetControlHelpTag(popup, kVFHelpStringList, 14, 14));
  // The central update redraws this group after every reprocess; a later group replaces it.
  ControlsCtx().colorRows.matchGroup = row;
  // The frame advances 113 px: 24 for the eyedropper, 65 for the swatches, a 4 px gap and the 20
  // px popup.
  if (out) *out = result;
  *frame = TKRectOffset(f, 0, 113);
  return kQVNoErr;
}

void VFWriteRGBToSettings(TKControl* control, const float* rgb, bool redraw) {
  VFSampleRow* row = VFSampleRowOf(control);
  uint32_t offset = 0;
  // Uses the eyedropper's checked offset, so the 12 copied bytes always lie inside the settings
  // record.
  if (!row || !rgb || !VFGetTripleOffset(row->eyedropper, &offset)) return;
  std::memcpy(reinterpret_cast<uint8_t*>(&gUISettings) + offset, rgb, 3 * sizeof(float));
  // Unlike the mode handler, this also redraws the row's target swatch.
  if (redraw) VFRedrawParts(row->sampleSwatch, row->resultSwatch, row->targetSwatch, nullptr);
}

void VFDrawColorMatchGroup(bool) {
  // The flag is not used. Before a group exists the pointer is null and nothing is drawn.
  VFSampleRow* g = ControlsCtx().colorRows.matchGroup;
  if (g) VFRedrawParts(g->sampleSwatch, g->resultSwatch, nullptr, nullptr);
}
