/*
 * Declares the tick function that curve.cpp takes from this lower folder.
 */
#pragma once
int ClockPlantedTicks();
