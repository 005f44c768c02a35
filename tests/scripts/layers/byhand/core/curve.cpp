// Defines a function no header declares.
int CurvePlantedValue(int x) { return x * 2; }
