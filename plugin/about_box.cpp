// The plug-in's about box: a borderless window showing the about picture,
// run modally until it is clicked.
#include "platform/ui/ui_window.h"
#include "plugin/panel_strips.h"
#include "support/alerts.h"
#include "support/ui/small_windows.h"

namespace {

constexpr int32_t kAboutWidth = 350;
constexpr int32_t kAboutHeight = 300;

}  // namespace

void DisplayAboutBoxCocoa() {
  if (!TKToolkitRunning()) {
    logprintf("Velmora", "No window toolkit for the about box\n");
    return;
  }
  if (!QVRunPictureBox(VLResourcePath("AboutBG.png").c_str(), kAboutWidth, kAboutHeight))
    logprintf("Velmora", "The about box's window could not be made\n");
}
