// Declares the other file's function by hand instead of through a header.
int CurvePlantedValue(int x);
int EnginePlantedValue(int x) { return CurvePlantedValue(x) + 1; }
