#include "app/controls/controls_context.h"

#include "app/controls/color_swatch.h"
#include "app/controls/curve_editor_internal.h"
#include "app/controls/hue_wheel_internal.h"
#include "app/controls/levels_control_internal.h"
#include "app/controls/tab_group.h"
#include "app/state/folder_context.h"

// Made and ended here, where the composite controls' records are complete.
ControlsContext::ControlsContext() = default;
ControlsContext::~ControlsContext() = default;

ControlsContext& ControlsCtx() { return UIContextRecord<ControlsContext>(kUIContextControls); }
