/*
 * Defines the state value as its input plus four, declared alongside.
 */
#include "app/state/ui_state.h"
int StatePlantedValue(int x) { return x + 4; }
