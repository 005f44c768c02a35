// The start-up progress window: a background picture and one line of text
// naming the step start-up is at.
#include <cstdio>
#include <string>

#include "app/shell/startup.h"
#include "app/state/product_pictures.h"
#include "core/task_pool.h"
#include "platform/ui/toolkit.h"
#include "support/alerts.h"

namespace {

// The window's size and picture come from the product-picture constants; the text band and its
// margins below are derived from them.
constexpr int32_t kWidth = kUIProductWindowWidth;
constexpr int32_t kHeight = kUIProductWindowHeight;
constexpr int32_t kBackgroundPicture = kUIBackgroundPicture;
// The 16-bit colour (65535, 52428, 0), as TKColorFrom16 makes it.
constexpr TKColor kContent{65535 / 65535.0, 52428 / 65535.0, 0.0, 1.0};
// A font holds its family's name as a string, so it is made where it is used.
TKFont StepFont() { return TKFont{"Lucida Grande", 10, false, false}; }

// Indexed by the step that SetProgressStep takes, 0 to 8. Step 0 clears the line, and entry 3 is a
// printf format that takes the processor count.
const char* const kStepTexts[] = {
    "",
    "Initializing interface",
    "Loading Gallery",
    "%d processors found",
    "Starting Glowcast",
    "Loading image",
    "Initializing control surface",
    "Verifying configuration",
    "Resetting preferences to defaults",
};

// Hangs off the window's refcon from OpenProgressWindow until CloseProgressWindow deletes it.
struct Progress {
  std::string text;
};

}  // namespace

TKWindow* OpenProgressWindow() {
  TKWindow* window = TKCreateWindow(kTKWindowModal, TKMakeRect(0, 0, kWidth, kHeight), "");
  if (!window) return nullptr;
  auto* progress = new Progress;
  TKSetWindowRefCon(window, reinterpret_cast<intptr_t>(progress));
  TKSetWindowContentColor(window, kContent);
  TKCenterWindow(window, nullptr);
  TKInstallWindowHandler(window, [window](TKEvent& e) -> QVStatus {
    if (e.kind != kTKEventWindowDraw || !e.ctx) return kQVErrNotHandled;
    auto* p = reinterpret_cast<Progress*>(TKGetWindowRefCon(window));
    // A picture missing from the resources leaves the background plain.
    QVIgnoreStatus(TKDrawPicture(e.ctx, kBackgroundPicture, TKMakeRect(0, 0, kWidth, kHeight)));
    if (p && !p->text.empty()) {
      const TKFont font = StepFont();
      const TKTextMetrics m = TKMeasureText(font, p->text.c_str());
      // The text band is one line high and ends 6 pixels above the bottom. For example, with
      // ascent plus descent of 13 it spans kHeight - 19 to kHeight - 6.
      const int32_t top = kHeight - 6 - int32_t(m.ascent + m.descent);
      TKSetFillColor(e.ctx, kContent);
      // Repainting the band in the content colour covers the previous step's text before the new
      // text is drawn.
      TKFillRect(e.ctx, TKRect{top, 208, kHeight - 6, kWidth - 8});
      TKSetFillColor(e.ctx, TKColor{0, 0, 0, 1});
      // Right-aligned 8 pixels in from the right edge, with the baseline one descent above the
      // band's bottom.
      TKDrawText(e.ctx, font, p->text.c_str(), kWidth - 8, kHeight - 6 - m.descent, kTKAlignRight);
    }
    return kQVErrNotHandled;
  });
  TKShowWindow(window);
  // One pass of the loop lets the window draw before start-up goes on working without the loop.
  TKRunOnce(0);
  return window;
}

void SetProgressStep(TKWindow* window, int32_t step) {
  // A window that failed to open (null) or an unknown step is ignored, so callers need not check.
  if (!window || step < 0 || step > 8) return;
  auto* p = reinterpret_cast<Progress*>(TKGetWindowRefCon(window));
  char text[64];
  if (step == 3) {
    // Text longer than 63 characters is cut to fit the buffer.
    std::snprintf(text, sizeof text, kStepTexts[3], int(VLMPGetProcCount()));
  } else {
    std::snprintf(text, sizeof text, "%s", kStepTexts[step]);
  }
  p->text = text;
  // Step 0 only clears the line and is not logged.
  if (step != 0) logprintf("Velmora 3 UI", "progress: %s", text);
  TKInvalidateWindow(window);
  TKRunOnce(0);
}

// Accepts null, so start-up can call it again after the window is already closed and its pointer
// cleared.
void CloseProgressWindow(TKWindow* window) {
  if (!window) return;
  delete reinterpret_cast<Progress*>(TKGetWindowRefCon(window));
  TKDisposeWindow(window);
}
