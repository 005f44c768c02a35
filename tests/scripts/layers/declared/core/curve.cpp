#include "core/curve.h"
int CurvePlantedValue(int x) { return x * 2; }
