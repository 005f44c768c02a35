// Which stages of the pass two settings records can make differ: the pass
// may keep the values after the stages before the first of them and run only
// the rest again.
#pragma once

#include <cstdint>

#include "core/settings_record.h"

// The first stage of the pass (VLPassStage) whose result can differ between
// a frame processed with `from` and one processed with `to`; kVLStageEnd
// when the records are the same. A word of the record not known to feed a
// later stage counts as feeding the first.
uint32_t VL_FirstStageChanged(const VL_SettingsStruct& from, const VL_SettingsStruct& to);
