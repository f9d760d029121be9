// Paths (polylines) and their strokes: SUB-coloured capsules or one-pixel lines, the anti-aliased
// SUB stroke, and the curves control's anti-aliased curve. Strokes lock the Surface themselves.
#include <algorithm>
#include <cstring>

#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

constexpr uint32_t kPathBlockBytes = 1024;
constexpr uint32_t kPathSlackPoints = 8;
// More points than this would not fit a 32-bit byte count.
constexpr int32_t kPathMaxPoints = int32_t(0x7FFFFFFF / sizeof(PathPoint)) - 1024;

int path_reset(Path* path) {
  if (!engine_record_ok(path, sizeof(Path), alignof(Path))) return 0;
  platform_free(path->points);
  path->points = nullptr;
  path->count = 0;
  path->capacity_bytes = 0;
  path->points = static_cast<PathPoint*>(platform_alloc_zeroed(kPathBlockBytes));
  if (!path->points) return 0;
  path->capacity_bytes = kPathBlockBytes;
  return 1;
}

int path_free(Path* path) {
  if (!engine_record_ok(path, sizeof(Path), alignof(Path))) return 0;
  platform_free(path->points);
  *path = Path{};
  return 1;
}

int path_add(Path* path, int32_t x, int32_t y) {
  if (!engine_record_ok(path, sizeof(Path), alignof(Path))) return 0;
  const int32_t count = path->count;
  if (count < 0 || count >= kPathMaxPoints) return 0;
  if (!path->points) path->capacity_bytes = 0;
  if (uint64_t(count) * sizeof(PathPoint) > path->capacity_bytes) return 0;  // inconsistent record
  if (uint64_t(count + 1) * sizeof(PathPoint) > path->capacity_bytes) {
    // Room for count + 8 points, rounded up to whole 1024-byte blocks.
    const uint64_t wanted = uint64_t(count + kPathSlackPoints) * sizeof(PathPoint);
    const uint32_t bytes = uint32_t((wanted + kPathBlockBytes - 1) / kPathBlockBytes * kPathBlockBytes);
    PathPoint* grown = static_cast<PathPoint*>(platform_alloc_zeroed(bytes));
    if (!grown) return 0;
    if (path->points && count) std::memcpy(grown, path->points, size_t(count) * sizeof(PathPoint));
    platform_free(path->points);
    path->points = grown;
    path->capacity_bytes = bytes;
  }
  path->points[count] = PathPoint{x, y, 0};
  path->count = count + 1;
  return 1;
}

// --- Strokes -------------------------------------------------------------------------------------------

namespace {

// A locked Surface and the Path's drawable segments for the duration of one stroke.
struct Stroke {
  ThreadContext* context = nullptr;
  Surface* surface = nullptr;
  int locked = 0;
  Capsule* capsules = nullptr;
  int32_t segments = 0;
  int64_t y_min = 0, y_max = 0;  // the points' y range
};

}  // namespace

// Checks and locks; 0 with last_error set when the stroke cannot run (2 for the Surface or the
// Path, 3 for a Path without drawable segments).
static int stroke_open(Stroke* stroke, Surface* surface, const Path* path) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  stroke->context = context;
  if (!engine_record_ok(path, sizeof(Path), alignof(Path)) || path->count < 0 || (path->count > 0 && !path->points) ||
      (path->capacity_bytes && uint64_t(path->count) * sizeof(PathPoint) > path->capacity_bytes)) {
    return 0;
  }
  if (!surface_refresh_record(surface) || !surface_lock_record(surface)) return 0;
  stroke->surface = surface;
  stroke->locked = 1;
  context->last_error = kResultBadSize;
  int32_t drawable = 0;
  for (int32_t i = 1; i < path->count; ++i) drawable += path->points[i].pen_up == 0;
  if (!drawable) return 0;
  stroke->y_min = stroke->y_max = path->points[0].y;
  for (int32_t i = 0; i < path->count; ++i) {
    if (path->points[i].y < stroke->y_min) stroke->y_min = path->points[i].y;
    if (path->points[i].y > stroke->y_max) stroke->y_max = path->points[i].y;
  }
  return 1;
}

// The segments as capsules of radius r, end points scaled by unit (8 for subpixels).
static int stroke_capsules(Stroke* stroke, const Path* path, int64_t unit, double r) {
  int32_t drawable = 0;
  for (int32_t i = 1; i < path->count; ++i) drawable += path->points[i].pen_up == 0;
  stroke->capsules = static_cast<Capsule*>(platform_alloc_zeroed(size_t(drawable) * sizeof(Capsule)));
  if (!stroke->capsules) {
    stroke->context->last_error = kResultNoMemory;
    return 0;
  }
  for (int32_t i = 1; i < path->count; ++i) {
    const PathPoint& a = path->points[i - 1];
    const PathPoint& b = path->points[i];
    if (b.pen_up) continue;
    capsule_init(&stroke->capsules[stroke->segments++], a.x * unit, a.y * unit, b.x * unit, b.y * unit, r);
  }
  return 1;
}

static void stroke_close(Stroke* stroke) {
  platform_free(stroke->capsules);
  stroke->capsules = nullptr;
  if (stroke->locked) surface_unlock_record(stroke->surface);
  stroke->locked = 0;
}

// Adds the intervals of every capsule that reaches row j.
static void add_capsules(const Stroke& stroke, Coverage* coverage, int64_t j) {
  for (int32_t k = 0; k < stroke.segments; ++k) {
    const Capsule& capsule = stroke.capsules[k];
    if (j < capsule.yu - capsule.r - 1 || j > capsule.yl + capsule.r + 1) continue;
    int64_t s = 0, e = 0;
    if (capsule_interval(&capsule, j, &s, &e)) coverage_add(coverage, s, e);
  }
}

// The capsules in the order of their first rows, and those that reach the current row: a row
// visits only the few capsules near it instead of all of them (a curve of 255 segments stroked at
// eight subpixel rows per pixel would otherwise test every segment on every one of those rows).
// Coverage counts add up the same in any order, so the result is the one of add_capsules.
struct Sweep {
  int32_t* order = nullptr;
  int32_t* active = nullptr;
  int32_t next = 0, live = 0;
  int64_t row = INT64_MIN;
};

static bool g_sweep = true;
void path_SweepForTest(int on) { g_sweep = on != 0; }

static bool sweep_open(Sweep* w, const Stroke& stroke) {
  if (!g_sweep) return false;
  const size_t bytes = size_t(stroke.segments) * sizeof(int32_t);
  w->order = static_cast<int32_t*>(platform_alloc_zeroed(bytes));
  w->active = static_cast<int32_t*>(platform_alloc_zeroed(bytes));
  if (!w->order || !w->active) return false;
  for (int32_t k = 0; k < stroke.segments; ++k) w->order[k] = k;
  const Capsule* capsules = stroke.capsules;
  std::stable_sort(w->order, w->order + stroke.segments, [capsules](int32_t a, int32_t b) {
    return capsules[a].yu - capsules[a].r < capsules[b].yu - capsules[b].r;
  });
  return true;
}

static void sweep_close(Sweep* w) {
  platform_free(w->order);
  platform_free(w->active);
  *w = Sweep{};
}

// add_capsules for rows that run downwards (a row above the last one starts the sweep again).
static void sweep_capsules(const Stroke& stroke, Sweep* w, Coverage* coverage, int64_t j) {
  if (j < w->row) w->next = w->live = 0;
  w->row = j;
  while (w->next < stroke.segments) {
    const Capsule& capsule = stroke.capsules[w->order[w->next]];
    if (j < capsule.yu - capsule.r - 1) break;
    w->active[w->live++] = w->order[w->next++];
  }
  for (int32_t a = 0; a < w->live;) {
    const Capsule& capsule = stroke.capsules[w->active[a]];
    if (j > capsule.yl + capsule.r + 1) {
      w->active[a] = w->active[--w->live];
      continue;
    }
    int64_t s = 0, e = 0;
    if (capsule_interval(&capsule, j, &s, &e)) coverage_add(coverage, s, e);
    ++a;
  }
}

// The stroke's pixel rows: the points' y range widened by half the width plus one.
static void stroke_rows(const Stroke& stroke, int32_t width, int64_t* first, int64_t* last) {
  const int64_t margin = int64_t(width) / 2 + 1;
  *first = stroke.y_min - margin;
  *last = stroke.y_max + margin;
}

int path_stroke(Surface* surface, const Path* path, int32_t width, uint32_t colour) {
  Stroke stroke;
  if (!stroke_open(&stroke, surface, path)) {
    stroke_close(&stroke);
    return 0;
  }
  int drawn = 0;
  if (width <= 0) {
    for (int32_t i = 1; i < path->count; ++i) {
      if (path->points[i].pen_up) continue;
      const PathPoint& a = path->points[i - 1];
      const PathPoint& b = path->points[i];
      drawn |= draw_line_rop(surface, a.x, a.y, b.x, b.y, colour, kRopSub, 0) > 0;
    }
  } else if (stroke_capsules(&stroke, path, 1, double(width) / 2)) {
    // Capsules at pixel resolution; each segment's interval is its own SUB span.
    int64_t first = 0, last = 0;
    stroke_rows(stroke, width, &first, &last);
    if (first < 0) first = 0;
    if (last > surface->height - 1) last = surface->height - 1;
    for (int64_t y = first; y <= last; ++y) {
      uint32_t* row = draw_row(surface, int32_t(y));
      for (int32_t k = 0; k < stroke.segments; ++k) {
        int64_t s = 0, e = 0;
        if (!capsule_interval(&stroke.capsules[k], y, &s, &e)) continue;
        if (s < 0) s = 0;
        if (e > surface->width - 1) e = surface->width - 1;
        if (s > e) continue;
        span_rop_color(row, int32_t(s), int32_t(e), int32_t(y), colour, kRopSub, stroke.context);
        drawn = 1;
      }
    }
  }
  ThreadContext* context = stroke.context;
  const int no_memory = context->last_error == kResultNoMemory;
  stroke_close(&stroke);
  if (no_memory) return 0;
  context->last_error = drawn ? kResultOk : kResultBadSize;
  return drawn;
}

// The anti-aliased strokes: capsules in subpixels, all segments adding into one coverage row.
template <class Apply>
static int smooth_stroke(Surface* surface, const Path* path, int32_t width, int32_t last_column, Apply apply) {
  Stroke stroke;
  if (!stroke_open(&stroke, surface, path)) {
    stroke_close(&stroke);
    return 0;
  }
  DrawBox limits = draw_limits(surface, stroke.context, 0);
  if (last_column < limits.x1) limits.x1 = last_column;
  Coverage coverage = {};
  int drawn = 0;
  if (limits.x1 < limits.x0) {
    stroke.context->last_error = kResultBadSize;
  } else if (!coverage_open(&coverage, limits)) {
    stroke.context->last_error = kResultNoMemory;
  } else if (stroke_capsules(&stroke, path, 8, double(width) * 4)) {
    int64_t first = 0, last = 0;
    stroke_rows(stroke, width, &first, &last);
    Sweep sweep;
    const bool sorted = sweep_open(&sweep, stroke);
    drawn = coverage_run(
        &coverage, surface, first * 8, last * 8 + 7,
        [&](int64_t j) {
          if (sorted) {
            sweep_capsules(stroke, &sweep, &coverage, j);
          } else {
            add_capsules(stroke, &coverage, j);
          }
        },
        apply);
    sweep_close(&sweep);
    stroke.context->last_error = drawn ? kResultOk : kResultBadSize;
  }
  coverage_close(&coverage);
  stroke_close(&stroke);
  return drawn;
}

int path_stroke_smooth(Surface* surface, const Path* path, int32_t width, uint32_t colour) {
  if (width < 0) return path_stroke(surface, path, width, colour);
  ThreadContext* context = engine_thread_context();
  return smooth_stroke(surface, path, width, INT32_MAX,
                       [colour, context](uint32_t* row, int32_t x0, int32_t x1, int32_t y, const uint8_t* counts) {
                         span_rop_coverage(row, x0, x1, y, counts, colour, kRopSub, context);
                       });
}

int path_stroke_curve(Surface* surface, const Path* path, int32_t width, int32_t last_column) {
  if (width < 0) width = 1;
  return smooth_stroke(surface, path, width, last_column,
                       [](uint32_t* row, int32_t x0, int32_t x1, int32_t, const uint8_t* counts) {
                         for (int32_t x = x0; x <= x1; ++x) {
                           const uint32_t count = counts[x];
                           if (!count || (row[x] & 0x00FFFFFFu) == kCurveColour) continue;
                           row[x] = mix_pixel(row[x], kCurveColour, count >= 64 ? 256 : count * 4);
                         }
                       });
}
