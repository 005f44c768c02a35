// Scope text drawn over opaque black from remembered pixels. A line of text
// drawn over black gives the same pixels wherever it lands, as long as it
// lands at the same fraction of a pixel; so each line is laid out and drawn
// once into a scratch picture, and later draws copy the pixels it touched.
// Text measurements are remembered the same way. Main thread only.
#pragma once

#include "platform/ui/ui_draw.h"

// TKMeasureText, remembered by font and text.
TKTextMetrics ScopeMeasureText(const TKFont& font, const char* utf8);

// Draws a line of text in one colour, left end at x and baseline at y,
// clipped to clip and the target: the pixels TKDrawText gives through a
// context clipped to clip. Where any pixel the text touches is not opaque
// black in the target, the text is drawn through a context instead.
void ScopeDrawText(TKImage* target, const TKRect& clip, const TKFont& font, TKColor color, const char* utf8,
                   double x, double y);

// Forgets every remembered line and measurement.
void ScopeForgetText();
