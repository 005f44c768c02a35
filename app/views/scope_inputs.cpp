/*
 * Holds the query for whether scope updates are suspended, and maps a video system number to a
 * colour matrix and a waveform system.
 */
#include "app/views/scope_inputs.h"

#include "app/views/scope_tables.h"
#include "app/views/views_context.h"

void ScopeSetUpdatesSuspendedQuery(bool (*query)()) { ViewsCtx().scopes.updatesSuspendedQuery = query; }

bool ScopeUpdatesSuspended() {
  bool (*query)() = ViewsCtx().scopes.updatesSuspendedQuery;
  // With no query set, updates count as running.
  return query && query();
}

int32_t ScopeMatrixForVideoSystem(int32_t videoSystem) {
  switch (videoSystem) {
    case 3: return kScopeMatrix709;
    case 4: return kScopeMatrix240M;
    default: return kScopeMatrix601;
  }
}

int32_t ScopeWaveformSystemForVideoSystem(int32_t videoSystem) {
  if (videoSystem == 2) return 2;
  if (videoSystem == 3 || videoSystem == 4) return 3;
  return 1;
}
