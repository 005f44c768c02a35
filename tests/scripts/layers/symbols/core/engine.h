/*
 * Declares the engine function, which adds one to the state value.
 */
#pragma once
int EnginePlantedValue(int x);
