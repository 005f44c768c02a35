/*
 * Defines the toolkit panel runner with an empty body, per ui_panel.h.
 */
#include "platform/ui/ui_panel.h"
void TKPlantedRunPanel() {}
