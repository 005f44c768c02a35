/*
 * Returns the curve value plus one, reaching it through curve.h.
 */
#include "core/curve.h"
int EnginePlantedValue(int x) { return CurvePlantedValue(x) + 1; }
