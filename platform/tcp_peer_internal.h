// What the tests of the peer check change: where the socket tables are read
// from and how much of each is read.
#pragma once

#include <cstddef>

// Null paths and a zero cap put back the system's tables and the usual cap.
void PLTcpSetTableSources(const char* tcp, const char* tcp6, size_t maxBytes);
