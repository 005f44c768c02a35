/*
 * Gives the curve function a header that engine.cpp includes to call it.
 */
#pragma once
int CurvePlantedValue(int x);
