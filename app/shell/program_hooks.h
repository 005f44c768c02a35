// Every hook table of the program put in force in one step. The tables let a
// lower folder call a higher one; each starts out doing nothing (or naming
// the missing feature) until the folder that owns the work fills it in.
#pragma once

#include <string>
#include <vector>

// The shell's least behaviour first, then the controls and their windows,
// the library's and the media's services and the panes' links to the
// exchange's clip, in the order they rely on one another. `main` calls it;
// tests that need the whole program call it through their own step
// (InstallTestProgramHooks), which puts their stand-ins over the entries
// they replace and makes the same check as below.
void UIInstallProgramHooks();

// The entries still as they started ("TABLE[SLOT]", slots counted from 0 in
// the order the table declares them): after UIInstallProgramHooks, none.
std::vector<std::string> UIEmptyProgramHooks();
