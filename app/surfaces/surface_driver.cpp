/*
 * Carries driver events as lists of keyword-tagged parameters whose bytes are kept as opaque
 * strings, and sends them through one replaceable sender held in the shared surfaces context.
 * GetLong only reads back a 4-byte value, in the host byte order that AddLong stored it in.
 */
#include "app/surfaces/surface_driver.h"

#include <cstring>

#include "app/surfaces/surface_driver_route.h"
#include "app/surfaces/surfaces_context.h"

const SurfaceDriverParam* SurfaceDriverEvent::Find(uint32_t keyword) const {
  for (const SurfaceDriverParam& p : params)
    if (p.keyword == keyword) return &p;
  return nullptr;
}

bool SurfaceDriverEvent::GetLong(uint32_t keyword, int32_t* value) const {
  const SurfaceDriverParam* p = Find(keyword);
  // A parameter of any other size, such as a two-byte short, is refused rather than partly read.
  if (!p || p->bytes.size() != 4) return false;
  std::memcpy(value, p->bytes.data(), 4);
  return true;
}

void SurfaceDriverEvent::AddLong(uint32_t keyword, uint32_t type, int32_t value) {
  AddBytes(keyword, type, &value, 4);
}

void SurfaceDriverEvent::AddBytes(uint32_t keyword, uint32_t type, const void* bytes, size_t count) {
  params.push_back({keyword, type, std::string(static_cast<const char*>(bytes), count)});
}

void SurfaceDriverSetSender(SurfaceDriverSender sender) { SurfacesCtx().driver.sender = sender; }

QVStatus SurfaceDriverSend(const SurfaceDriverEvent& event, SurfaceDriverEvent* reply) {
  // With no sender installed, every send fails with status -1 and the reply is left untouched.
  return SurfacesCtx().driver.sender ? SurfacesCtx().driver.sender(event, reply) : QVStatus(-1);
}
