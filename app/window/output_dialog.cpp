/*
 * Builds, runs and reads the modal render dialog for a movie or an image sequence. RunOutputDialog
 * lays out popups and fields prefilled from the caller's choice, and it rebuilds the values
 * through OutputDialogRead each time RunCheckedDialog asks for a check. The choice goes back to
 * the caller only when the dialog ends with Render. The small tables below map each popup's
 * 1-based item to a stored code. FillMenu goes from code to item and CodeOf goes from item to
 * code, so both directions use the same order.
 */
#include "app/window/output_dialog.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "app/window/checked_dialog.h"
#include "app/window/window_context.h"
#include "media/output_job.h"
#include "platform/fourcc.h"
#include "platform/ui/toolkit.h"

namespace {

// Each side of the output is limited to 16 through 16384 pixels.
constexpr uint32_t kLeastSide = 16, kMostSide = 16384;
// The largest data rate that can be typed, in megabits a second.
constexpr double kMostMegabits = 2000;
// This is 1,000,000 bits divided by 8, so a typed 10 Mbit/s is stored as 1,250,000 bytes a second.
constexpr uint32_t kBytesPerMegabit = 125000;

// One popup item pairs the text it shows with the code the choice stores.
struct Item {
  const char* text;
  uint32_t code;
};
// The popups' items; the texts of the formats are the job list's names.
const Item kMovieFormats[] = {{"QuickTime", kQVOutputMovie}, {"Apple Device", kQVOutputDevice}};
// The first entry is the sequence family's default, chosen whenever the stored format matches none
// of these.
const Item kSequenceFormats[] = {
    {"DPX Sequence", kQVOutputDPXSequence}, {"JPEG Sequence", kQVOutputJPEGSequence}, {"TIFF Sequence", kQVOutputTIFFSequence}};
// Only the movie dialog has a codec popup; a sequence still reads the first codec because its
// popup is null.
const Item kCodecs[] = {{"Motion JPEG", kQVCodecJPEG}, {"ProRes 422", kQVCodecProRes422}, {"H.264", kQVCodecH264}};
// Code 0 fits the picture inside the size and code 1 fills the size, matching
// OutputDialogChoice::fill.
const Item kScales[] = {{"Fit Inside", 0}, {"Fill and Crop", 1}};
// Code 0 is linear and code 1 is logarithmic; the code also indexes kWhite and kBlack.
const Item kEncodings[] = {{"Linear", 0}, {"Logarithmic", 1}};
// Frame rates: the code is the whole rate x 2, plus 1 for the 1000/1001 rates.
const Item kRates[] = {{"Same as Source", 0}, {"23.976", 49}, {"24", 48},  {"25", 50},  {"29.97", 61},
                       {"30", 60},            {"50", 100},   {"59.94", 121}, {"60", 120}};

// White and black codes of DPX frames by encoding: full range when linear,
// the printing-density points when logarithmic.
constexpr uint32_t kWhite[2] = {1023, 685}, kBlack[2] = {0, 95};

// The popup's menu with the items; the 1-based item holding code (1 when none does).
TKMenu* FillMenu(int32_t id, const Item* items, size_t count, uint32_t code, int32_t* value) {
  // The menu is made empty, and every item is appended with no flags.
  TKMenu* menu = TKCreateMenu(id, "");
  *value = 1;
  // If no item holds the code, *value stays 1; a format of the other family therefore lands on
  // that family's first item.
  for (size_t i = 0; i < count; ++i) {
    TKAppendMenuItem(menu, items[i].text, 0);
    if (items[i].code == code) *value = int32_t(i + 1);
  }
  return menu;
}

// A missing popup, or a value outside 1..count, gives the first item's code, so a read never
// indexes past the table.
uint32_t CodeOf(TKControl* popup, const Item* items, size_t count) {
  const int32_t value = popup ? TKGetControlValue(popup) : 1;
  return value >= 1 && size_t(value) <= count ? items[value - 1].code : items[0].code;
}

// The field's text as a number, spaces around it allowed.
bool ReadNumber(TKControl* field, double* value) { return CheckedDialogParseNumber(TKGetEditText(field), value); }

// The number is range-checked before the narrowing cast, so the uint32_t can't wrap; on failure
// *value is left untouched.
bool ReadWhole(TKControl* field, uint32_t least, uint32_t most, uint32_t* value) {
  int64_t v = 0;
  if (!CheckedDialogParseWhole(TKGetEditText(field), least, most, &v)) return false;
  *value = uint32_t(v);
  return true;
}

std::string Text(uint32_t n) { return std::to_string(n); }

// %g drops trailing zeros, so the default gamma of 1.0 shows as "1" and a rate of 312500 bytes
// shows as "2.5".
std::string Decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Fields that mean nothing for the format chosen are dimmed.
void Refresh(const OutputDialog& d, bool movie) {
  // Movie formats: the codec applies only to the QuickTime format, and the data rate applies to
  // the device format or to H.264.
  if (movie) {
    const uint32_t format = CodeOf(d.format, kMovieFormats, std::size(kMovieFormats));
    const uint32_t codec = CodeOf(d.codec, kCodecs, std::size(kCodecs));
    TKSetControlEnabled(d.codec, format == kQVOutputMovie);
    TKSetControlEnabled(d.dataRate, format == kQVOutputDevice || codec == kQVCodecH264);
  } else {
    // Sequence formats: the encoding, white, black and gamma controls are live only for DPX.
    const bool dpx = CodeOf(d.format, kSequenceFormats, std::size(kSequenceFormats)) == kQVOutputDPXSequence;
    for (TKControl* c : {d.encoding, d.white, d.black, d.gamma}) TKSetControlEnabled(c, dpx);
  }
}

}  // namespace

// The hook is kept in the shared window context and read by RunOutputDialog right after the window
// is shown.
void SetOutputDialogOpenedHook(void (*hook)(OutputDialog*)) { WindowCtx().hooks.outputOpened = hook; }

// Fields are read in order, and only the first problem found is reported. Each later check runs
// only while *problem is still empty.
OutputDialogChoice OutputDialogRead(const OutputDialog& d, bool movie, uint32_t sourceWidth, uint32_t sourceHeight,
                                    std::string* problem) {
  // Clearing first lets an empty string mean that every field could be taken.
  problem->clear();
  OutputDialogChoice c;
  c.format = movie ? CodeOf(d.format, kMovieFormats, std::size(kMovieFormats))
                   : CodeOf(d.format, kSequenceFormats, std::size(kSequenceFormats));
  // This is read for sequences too; the null codec popup gives the first codec.
  c.codec = CodeOf(d.codec, kCodecs, std::size(kCodecs));
  c.fill = CodeOf(d.scale, kScales, std::size(kScales)) != 0;
  // The short-circuit means the height is not read when the width fails. The failed side keeps its
  // default of 0.
  if (!ReadWhole(d.width, kLeastSide, kMostSide, &c.width) || !ReadWhole(d.height, kLeastSide, kMostSide, &c.height)) {
    *problem = "The width and height are whole numbers from 16 to 16384.";
  } else if (movie && (c.width % 2 || c.height % 2)) {
    *problem = "A movie's width and height are even numbers.";
  }
  // Matching the source size is stored as 0 x 0 ("same as source"). For example, 1920 x 1080 typed
  // for a 1920 x 1080 source becomes 0 x 0.
  if (c.width == sourceWidth && c.height == sourceHeight) c.width = c.height = 0;
  if (movie) {
    // The rate code is split back into its parts. Code 49 gives frameRate 24 with dropRate set
    // (23.976), and code 0 gives 0, meaning the source's rate.
    const uint32_t rate = CodeOf(d.rate, kRates, std::size(kRates));
    c.frameRate = rate / 2;
    c.dropRate = rate % 2 != 0;
    double megabits = 0;
    // The data rate is read only when nothing has failed yet; otherwise megabits stays 0.
    if (problem->empty() && (!ReadNumber(d.dataRate, &megabits) || megabits < 0 || megabits > kMostMegabits))
      *problem = "The data rate is a number of megabits a second from 0 (the codec's choice) to 2000.";
    // The value is rounded to whole bytes. For example, 2.5 Mbit/s gives 312,500 bytes a second.
    c.dataRate = uint32_t(std::lround(megabits * kBytesPerMegabit));
  } else {
    // The encoding is stored for every sequence format, though only DPX uses it.
    c.dpxLogarithmic = CodeOf(d.encoding, kEncodings, std::size(kEncodings)) != 0;
    double gamma = 1;
    const bool dpx = c.format == kQVOutputDPXSequence;
    // White must be 1..1023 and black 0..1022, with black strictly below white. For example, white
    // 685 and black 95 pass, while black 700 fails.
    if (dpx && problem->empty() &&
        (!ReadWhole(d.white, 1, 1023, &c.dpxWhite) || !ReadWhole(d.black, 0, 1022, &c.dpxBlack) ||
         c.dpxBlack >= c.dpxWhite))
      *problem = "The DPX codes are whole numbers from 0 to 1023, black below white.";
    else if (dpx && problem->empty() && (!ReadNumber(d.gamma, &gamma) || gamma < 0.1 || gamma > 10))
      *problem = "The DPX gamma is a number from 0.1 to 10.";
    // For a format other than DPX, gamma keeps its starting value of 1.
    c.dpxGamma = float(gamma);
  }
  return c;
}

// Returns true only on Render, after writing the last successful read into *choice. On Cancel,
// *choice is left as it came.
bool RunOutputDialog(bool movie, uint32_t sourceWidth, uint32_t sourceHeight, OutputDialogChoice* choice) {
  // The format popup lists only the family asked for, so a stored format from the other family
  // shows that family's first item.
  const Item* formats = movie ? kMovieFormats : kSequenceFormats;
  const size_t formatCount = movie ? std::size(kMovieFormats) : std::size(kSequenceFormats);
  OutputDialog d;
  constexpr int32_t kRow = 34, kWidth = 470;
  // The window is 16 + 7 x 34 + 44 = 298 pixels high, the same for both families.
  const int32_t height = 16 + 7 * kRow + 44;
  d.window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, kWidth, height),
                            movie ? "Render Movie" : "Render Image Sequence");
  TKWindow* w = d.window;
  // value is reused: each FillMenu call sets it to the item that its popup then starts on.
  int32_t value = 1, top = 16;
  AddCheckedDialogLabel(w, top, 20, 126, "Format:");
  d.formatMenu = FillMenu(kOutputFormatMenuID, formats, formatCount, choice->format, &value);
  d.format = TKNewPopupButton(w, TKRect{top, 130, top + 24, kWidth - 20}, "", d.formatMenu, value);
  top += kRow;
  if (movie) {
    AddCheckedDialogLabel(w, top, 20, 126, "Codec:");
    d.codecMenu = FillMenu(kOutputCodecMenuID, kCodecs, std::size(kCodecs), choice->codec, &value);
    d.codec = TKNewPopupButton(w, TKRect{top, 130, top + 24, kWidth - 20}, "", d.codecMenu, value);
    top += kRow;
  }
  AddCheckedDialogLabel(w, top, 20, 126, "Size:");
  // A stored width of 0 means "source size", so both fields then start from the source's
  // dimensions. Width alone decides for both fields.
  d.width = TKNewEditText(w, TKRect{top, 130, top + 24, 200}, Text(choice->width ? choice->width : sourceWidth).c_str());
  AddCheckedDialogLabel(w, top, 208, 222, "x");
  d.height = TKNewEditText(w, TKRect{top, 224, top + 24, 294},
                           Text(choice->width ? choice->height : sourceHeight).c_str());
  char source[64];
  std::snprintf(source, sizeof source, "(source %u x %u)", sourceWidth, sourceHeight);
  AddCheckedDialogLabel(w, top, 300, kWidth - 10, source);
  top += kRow;
  AddCheckedDialogLabel(w, top, 20, 126, "Scale:");
  // The bool maps to the scale code: fill becomes 1 and fit becomes 0.
  d.scaleMenu = FillMenu(kOutputScaleMenuID, kScales, std::size(kScales), choice->fill ? 1 : 0, &value);
  d.scale = TKNewPopupButton(w, TKRect{top, 130, top + 24, kWidth - 20}, "", d.scaleMenu, value);
  top += kRow;
  if (movie) {
    AddCheckedDialogLabel(w, top, 20, 126, "Frame rate:");
    // This is the inverse of the split in OutputDialogRead. For example, 30 with dropRate gives
    // 61, which is the "29.97" item.
    const uint32_t rate = choice->frameRate * 2 + (choice->dropRate ? 1 : 0);
    d.rateMenu = FillMenu(kOutputRateMenuID, kRates, std::size(kRates), rate, &value);
    d.rate = TKNewPopupButton(w, TKRect{top, 130, top + 24, kWidth - 20}, "", d.rateMenu, value);
    top += kRow;
    AddCheckedDialogLabel(w, top, 20, 126, "Data rate:");
    d.dataRate = TKNewEditText(w, TKRect{top, 130, top + 24, 200},
                               Decimal(double(choice->dataRate) / kBytesPerMegabit).c_str());
    AddCheckedDialogLabel(w, top, 208, kWidth - 10, "Mbit/s (0: the codec's choice)");
    top += kRow;
  } else {
    AddCheckedDialogLabel(w, top, 20, 126, "DPX encoding:");
    d.encodingMenu = FillMenu(kOutputEncodingMenuID, kEncodings, std::size(kEncodings), choice->dpxLogarithmic, &value);
    d.encoding = TKNewPopupButton(w, TKRect{top, 130, top + 24, kWidth - 20}, "", d.encodingMenu, value);
    top += kRow;
    AddCheckedDialogLabel(w, top, 20, 126, "White code:");
    d.white = TKNewEditText(w, TKRect{top, 130, top + 24, 200}, Text(choice->dpxWhite).c_str());
    AddCheckedDialogLabel(w, top, 216, 310, "Black code:");
    d.black = TKNewEditText(w, TKRect{top, 314, top + 24, 384}, Text(choice->dpxBlack).c_str());
    top += kRow;
    AddCheckedDialogLabel(w, top, 20, 126, "Gamma:");
    d.gamma = TKNewEditText(w, TKRect{top, 130, top + 24, 200}, Decimal(choice->dpxGamma).c_str());
    top += kRow;
  }
  // The shared checked-dialog helper adds the problem line and the buttons below the last row.
  const CheckedDialogControls buttons = AddCheckedDialogControls(w, kWidth, height, top, "Render");
  d.problem = buttons.problem;
  d.ok = buttons.ok;
  d.cancel = buttons.cancel;
  // This dims the fields that don't apply before the window is first shown.
  Refresh(d, movie);
  // read starts as the caller's choice and is replaced by each check.
  OutputDialogChoice read = *choice;
  TKShowWindow(w);
  // The hook sees the fully built dialog, with its controls, just before the modal loop.
  if (void (*opened)(OutputDialog*) = WindowCtx().hooks.outputOpened) opened(&d);
  // Each check rebuilds read from the fields and hands back the problem text.
  const auto check = [&] {
    std::string problem;
    read = OutputDialogRead(d, movie, sourceWidth, sourceHeight, &problem);
    return problem;
  };
  // The second callback runs when a control changes and keeps the dimming in step with the chosen
  // format.
  const bool ok = RunCheckedDialog(w, d.problem, check, [&](TKControl* changed) {
    // A new encoding brings its own white and black codes.
    if (changed && changed == d.encoding) {
      // k is 0 for linear, giving white 1023 and black 0, or 1 for logarithmic, giving white 685
      // and black 95. These overwrite whatever was typed.
      const int k = CodeOf(d.encoding, kEncodings, std::size(kEncodings)) != 0;
      TKSetEditText(d.white, Text(kWhite[k]).c_str());
      TKSetEditText(d.black, Text(kBlack[k]).c_str());
    }
    Refresh(d, movie);
  });
  // *choice receives the read that the final check produced.
  if (ok) *choice = read;
  TKDisposeWindow(w);
  // Menus for the other family were never made and are still null, hence the test before each
  // dispose.
  for (TKMenu* m : {d.formatMenu, d.codecMenu, d.scaleMenu, d.rateMenu, d.encodingMenu})
    if (m) TKDisposeMenu(m);
  return ok;
}
