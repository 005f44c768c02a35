/*
 * Defines the tick count as a constant three, declared in clock.h.
 */
#include "platform/clock.h"
int ClockPlantedTicks() { return 3; }
