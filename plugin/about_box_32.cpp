// The 32-bit build's about box: it has no window system, so the grading
// application shows the about picture on its behalf (ui_hand_over.h); when
// it cannot, the alert says why.
#include "platform/ui/ui_hand_over.h"
#include "plugin/panel_strips.h"

void DisplayAboutBoxCocoa() { QVIgnoreStatus(TKHandOverShowAbout(VLResourcePath("AboutBG.png"))); }
