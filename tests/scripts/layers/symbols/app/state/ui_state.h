/*
 * Declares the state function that engine.cpp prototypes by hand instead.
 */
#pragma once
int StatePlantedValue(int x);
