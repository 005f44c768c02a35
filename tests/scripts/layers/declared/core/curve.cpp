// Takes a function from the folder below, through its header.
#include "core/curve.h"
#include "platform/clock.h"
int CurvePlantedValue(int x) { return x * 2 + ClockPlantedTicks(); }
