// Arithmetic of the notification bubble (see bubble_calc.h).
#include "negora/toolkit/bubble_calc.h"

#include <cwctype>

constexpr int32_t kFullOpacity = 232;
constexpr int32_t kRestMs = 2000;
constexpr int32_t kGoneMs = 5000;
constexpr int32_t kFadeMs = kGoneMs - kRestMs;

BubbleFonts bubble_ChooseFonts(bool segoe, bool calibri) {
  if (segoe) return {L"Segoe UI", 13, 12, false};
  if (calibri) return {L"Calibri", 14, 14, true};
  return {L"Arial", 12, 12, true};
}

BubblePlace bubble_PlaceAt(int32_t px, int32_t py, int32_t w, int32_t th, bool hasBody, int32_t right, int32_t bottom,
                           BubbleGaps g) {
  BubblePlace p;
  p.x = px < right - w - g.room ? px + g.gap : px - w - g.back;
  p.y = py < bottom - th * (hasBody ? 2 : 1) - g.room ? py + g.gap : py - th - g.back;
  return p;
}

bool bubble_SurfaceFits(int32_t sw, int32_t sh, int32_t width, int32_t height) {
  // width = w + 12, so (6w + 72) / 4 is 1.5 x width.
  return sw >= width && sh >= height && int64_t(sw) * 4 <= int64_t(width) * 6 && int64_t(sh) * 2 <= int64_t(height) * 3;
}

void bubble_SurfaceSize(int32_t width, int32_t height, int32_t* sw, int32_t* sh) {
  *sw = int32_t(int64_t(width) * 5 / 4);
  *sh = int32_t(int64_t(height) * 5 / 4);
}

int32_t bubble_OpacityAt(int32_t elapsed) {
  if (elapsed < kRestMs) return kFullOpacity;
  if (elapsed < kGoneMs) return (kGoneMs - elapsed) * kFullOpacity / kFadeMs;
  return 0;
}

int32_t bubble_IntervalAt(int32_t elapsed) {
  if (elapsed < kRestMs) return 249;
  if (elapsed < kGoneMs) return 25;
  return 999;
}

static bool has_no_case(const wchar_t* text, const wchar_t* word) {
  for (const wchar_t* t = text; *t; ++t) {
    int i = 0;
    while (word[i] && t[i] && wchar_t(std::towlower(t[i])) == word[i]) ++i;
    if (!word[i]) return true;
  }
  return false;
}

int bubble_IsProblem(const wchar_t* text) {
  if (!text) return 0;
  return has_no_case(text, L"error") || has_no_case(text, L"warning") || has_no_case(text, L"fail");
}
