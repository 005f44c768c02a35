#include "platform/file_ref.h"
#include "platform/ui/ui_draw.h"
