#pragma once
#include "platform/host/host_suites.h"
