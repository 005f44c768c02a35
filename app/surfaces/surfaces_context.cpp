/*
 * Hands every surface module the one record kept in the application's context.
 */
#include "app/surfaces/surfaces_context.h"

SurfacesContext& SurfacesCtx() { return UIContextRecord<SurfacesContext>(kUIContextSurfaces); }
