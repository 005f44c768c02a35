#pragma once
#include "../core/curve.h"
