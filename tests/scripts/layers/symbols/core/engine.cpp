// Calls up the order through a prototype written by hand: the function is
// declared in its own header, so only its direction gives it away.
int StatePlantedValue(int x);
int EnginePlantedValue(int x) { return StatePlantedValue(x) + 1; }
