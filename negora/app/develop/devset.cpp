// The develop settings record and its defaults. Note the two gamma figures: the default typed power
// is 2.222, while the sRGB switch develops with 2.2222.
#include "negora/app/develop/devset.h"

#include <cstring>

static DevelopSettings g_settings;

DevelopSettings* devset_Settings() { return &g_settings; }

void devset_Defaults(DevelopSettings* s) {
  std::memset(s, 0, sizeof *s);
  s->white_balance = kWbCamera;
  for (float& m : s->custom_multipliers) m = 1.0f;
  s->grey_box[0] = 0;
  s->grey_box[1] = 0;
  s->grey_box[2] = 9999;
  s->grey_box[3] = 9999;
  s->highlight_mode = 0;
  s->quality = 3;
  s->four_color_rgb = 0;
  s->no_auto_bright = 0;
  s->no_stretch_rotate = 0;
  s->use_embedded_matrix = 0;
  s->auto_thresholds = 1;
  s->saturation = 4096;
  s->denoise = 64;
  s->median_filter = 0;
  s->median_passes = 0;
  s->correct_aberration = 0;
  s->aberration_red = 1.0001;
  s->aberration_blue = 0.9999;
  s->srgb_gamma = 1;
  s->gamma_power = 2.222;
  s->gamma_toe = 4.5;
}

int devset_Reset() {
  devset_Defaults(&g_settings);
  return 1;
}
