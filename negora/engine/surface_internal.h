// Surface record helpers without the pointer check and last_error bookkeeping of the public
// functions; for engine files that have already checked their arguments. Engine-internal.
#pragma once

#include "negora/engine/surface.h"

int surface_read_geometry(Surface* surface);
int surface_check_record(Surface* surface);
int surface_refresh_record(Surface* surface);
void surface_destroy_record(Surface* surface);
uint32_t* surface_lock_record(Surface* surface);
int surface_unlock_record(Surface* surface);
int surface_create_record(Surface* surface, int32_t width, int32_t height, int32_t flags, ThreadContext* context);
