// The develop session against the real decoder: output parameters, opening and developing DNG
// fixtures, the announcements in order, bad input, the mark-up text and saving.
#include "tests/app/develop/session_fixture.h"

#include "negora/app/develop/develop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <libraw/libraw.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/session.h"
#include "negora/output/ts5/metadata.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"
#include "shared/wnd.h"
#include "tests/app/develop/save_doubles.h"

// The test replaces the global allocation functions so that it can see decoder objects go: a
// watched block that is released is forgotten.
static void* g_watched[8];

static void* allocate(std::size_t n) { return std::malloc(n ? n : 1); }

// The replaced operator new hands out malloc blocks, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static void release(void* p) {
  for (void*& slot : g_watched)
    if (slot == p) slot = nullptr;
  std::free(p);
}

void* operator new(std::size_t n) {
  void* p = allocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

void Watch(const void* p) {
  for (void*& slot : g_watched)
    if (!slot) {
      slot = const_cast<void*>(p);
      return;
    }
}

int Watched() {
  int n = 0;
  for (void* slot : g_watched) n += slot != nullptr;
  return n;
}

struct ShellCounts {
  int fit = 0, popups = 0, markup = 0, redraw = 0;
} g_shell_calls;

void CountFit() { ++g_shell_calls.fit; }
void CountPopups() { ++g_shell_calls.popups; }
void CountMarkup() { ++g_shell_calls.markup; }
void CountRedraw() { ++g_shell_calls.redraw; }

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    app_FreeSession();
    std::memset(app_Session(), 0, sizeof(AppSession));
    devset_Reset();
    adj_ResetTables();
    adj_SetAmount(0);
    announce_Clear();
    save_Double() = SaveDouble{};
    mru_Double() = MruDouble{};
    save_UseDoubles(true);
    g_shell_calls = ShellCounts{};
    const AppShell shell = {nullptr, CountFit, CountPopups, CountMarkup, CountRedraw};
    app_SetShell(&shell);
  }
  void TearDown() override {
    save_UseDoubles(false);
    app_SetShell(nullptr);
    app_FreeSession();
    devset_Reset();
    develop_UseShortNames(1);
    lang_Unload();
  }
  TempFolder temp;
};

// ---------------------------------------------------------------------------------------------------
// Output parameters

struct Expected {
  int use_auto_wb = 0, use_camera_wb = 1;
  unsigned greybox[4] = {0, 0, 9999, 9999};
  float user_mul[4] = {1, 1, 1, 1};
  int highlight = 0;
  double gamm0 = 1 / 2.2222, gamm1 = 4.5;
  int no_auto_bright = 0, use_fuji_rotate = 1, four_color_rgb = 0, user_qual = 3, user_sat = -1;
  float threshold = 0;
  int med_passes = 0;
  double aber0 = 1, aber2 = 1;
  bool dark_frame = false, bad_pixels = false;
};

TEST_F(Session, OutputParametersFollowTheSettings) {
  const std::wstring existing = temp.Write(L"frame.pgm", {1, 2, 3});
  struct Row {
    const char* name;
    void (*change)(DevelopSettings*, const std::wstring&);
    void (*expect)(Expected*);
  } rows[] = {
      {"defaults", [](DevelopSettings*, const std::wstring&) {}, [](Expected*) {}},
      {"no white balance", [](DevelopSettings* s, const std::wstring&) { s->white_balance = 0; },
       [](Expected* e) { e->use_camera_wb = 0; }},
      {"average of the image", [](DevelopSettings* s, const std::wstring&) { s->white_balance = 2; },
       [](Expected* e) {
         e->use_camera_wb = 0;
         e->use_auto_wb = 1;
       }},
      {"grey box",
       [](DevelopSettings* s, const std::wstring&) {
         s->white_balance = 3;
         s->grey_box[0] = 10;
         s->grey_box[1] = 20;
         s->grey_box[2] = 300;
         s->grey_box[3] = 400;
       },
       [](Expected* e) {
         e->use_camera_wb = 0;
         e->use_auto_wb = 1;
         e->greybox[0] = 10;
         e->greybox[1] = 20;
         e->greybox[2] = 300;
         e->greybox[3] = 400;
       }},
      {"grey box unused without its mode", [](DevelopSettings* s, const std::wstring&) { s->grey_box[0] = 10; },
       [](Expected*) {}},
      {"custom multipliers",
       [](DevelopSettings* s, const std::wstring&) {
         s->white_balance = 4;
         s->custom_multipliers[0] = 2.0f;
         s->custom_multipliers[1] = 1.0f;
         s->custom_multipliers[2] = 1.5f;
         s->custom_multipliers[3] = 0.5f;
       },
       [](Expected* e) {
         e->use_camera_wb = 0;
         e->user_mul[0] = 2.0f;
         e->user_mul[2] = 1.5f;
         e->user_mul[3] = 0.5f;
       }},
      {"unknown white balance", [](DevelopSettings* s, const std::wstring&) { s->white_balance = 9; },
       [](Expected* e) { e->use_camera_wb = 0; }},
      {"highlight 1", [](DevelopSettings* s, const std::wstring&) { s->highlight_mode = 1; },
       [](Expected* e) { e->highlight = 1; }},
      {"highlight 3", [](DevelopSettings* s, const std::wstring&) { s->highlight_mode = 3; },
       [](Expected* e) { e->highlight = 3; }},
      {"highlight 4 is developed as 0", [](DevelopSettings* s, const std::wstring&) { s->highlight_mode = 4; },
       [](Expected*) {}},
      {"highlight 9 is developed as 0", [](DevelopSettings* s, const std::wstring&) { s->highlight_mode = 9; },
       [](Expected*) {}},
      {"quality 0", [](DevelopSettings* s, const std::wstring&) { s->quality = 0; },
       [](Expected* e) { e->user_qual = 0; }},
      {"quality 2", [](DevelopSettings* s, const std::wstring&) { s->quality = 2; },
       [](Expected* e) { e->user_qual = 2; }},
      {"sRGB wins over typed gamma",
       [](DevelopSettings* s, const std::wstring&) {
         s->gamma_power = 3.0;
         s->gamma_toe = 1.0;
       },
       [](Expected*) {}},
      {"typed gamma",
       [](DevelopSettings* s, const std::wstring&) {
         s->srgb_gamma = 0;
         s->gamma_power = 2.4;
         s->gamma_toe = 12.9;
       },
       [](Expected* e) {
         e->gamm0 = 1 / 2.4;
         e->gamm1 = 12.9;
       }},
      {"manual thresholds",
       [](DevelopSettings* s, const std::wstring&) {
         s->auto_thresholds = 0;
         s->saturation = 3000;
         s->denoise = 100;
       },
       [](Expected* e) {
         e->user_sat = 3000;
         e->threshold = 100.0f;
       }},
      {"thresholds unused when automatic",
       [](DevelopSettings* s, const std::wstring&) {
         s->saturation = 3000;
         s->denoise = 100;
       },
       [](Expected*) {}},
      {"flags",
       [](DevelopSettings* s, const std::wstring&) {
         s->no_auto_bright = 1;
         s->no_stretch_rotate = 1;
         s->four_color_rgb = 1;
         s->use_embedded_matrix = 1;
       },
       [](Expected* e) {
         e->no_auto_bright = 1;
         e->use_fuji_rotate = 0;
         e->four_color_rgb = 1;
       }},
      {"median passes",
       [](DevelopSettings* s, const std::wstring&) {
         s->median_filter = 1;
         s->median_passes = 3;
       },
       [](Expected* e) { e->med_passes = 3; }},
      {"median passes without the filter", [](DevelopSettings* s, const std::wstring&) { s->median_passes = 3; },
       [](Expected*) {}},
      {"aberration", [](DevelopSettings* s, const std::wstring&) { s->correct_aberration = 1; },
       [](Expected* e) {
         e->aber0 = 1.0001;
         e->aber2 = 0.9999;
       }},
      {"existing dark frame and dead pixels",
       [](DevelopSettings* s, const std::wstring& f) {
         lstrcpyW(s->dark_frame_file, f.c_str());
         lstrcpyW(s->dead_pixel_file, f.c_str());
       },
       [](Expected* e) { e->dark_frame = e->bad_pixels = true; }},
      {"two-character paths",
       [](DevelopSettings* s, const std::wstring&) {
         lstrcpyW(s->dark_frame_file, L"C:");
         lstrcpyW(s->dead_pixel_file, L"Z:");
       },
       [](Expected*) {}},
      {"a folder and a missing file",
       [](DevelopSettings* s, const std::wstring& f) {
         lstrcpyW(s->dark_frame_file, f.substr(0, f.rfind(L'\\')).c_str());
         lstrcpyW(s->dead_pixel_file, (f + L".missing").c_str());
       },
       [](Expected*) {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DevelopSettings s;
    devset_Defaults(&s);
    row.change(&s, existing);
    Expected e;
    row.expect(&e);
    libraw_output_params_t p;
    std::memset(&p, 0x5A, sizeof p);
    char dark[MAX_PATH * 2], bad[MAX_PATH * 2];
    develop_SetParams(&p, &s, dark, bad);
    EXPECT_EQ(16, p.output_bps);
    EXPECT_EQ(e.use_auto_wb, p.use_auto_wb);
    EXPECT_EQ(e.use_camera_wb, p.use_camera_wb);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.greybox[i], p.greybox[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e.user_mul[i], p.user_mul[i]) << i;
    EXPECT_EQ(e.highlight, p.highlight);
    EXPECT_EQ(e.gamm0, p.gamm[0]);
    EXPECT_EQ(e.gamm1, p.gamm[1]);
    EXPECT_EQ(e.no_auto_bright, p.no_auto_bright);
    EXPECT_EQ(e.use_fuji_rotate, p.use_fuji_rotate);
    EXPECT_EQ(e.four_color_rgb, p.four_color_rgb);
    EXPECT_EQ(e.user_qual, p.user_qual);
    EXPECT_EQ(e.user_sat, p.user_sat);
    EXPECT_EQ(e.threshold, p.threshold);
    EXPECT_EQ(e.med_passes, p.med_passes);
    EXPECT_EQ(e.aber0, p.aber[0]);
    EXPECT_EQ(e.aber2, p.aber[2]);
    if (e.dark_frame) {
      ASSERT_EQ(dark, p.dark_frame);
      wchar_t back[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, dark, -1, back, MAX_PATH);
      EXPECT_EQ(existing, back);
    } else {
      EXPECT_EQ(nullptr, p.dark_frame);
    }
    if (e.bad_pixels) {
      EXPECT_EQ(bad, p.bad_pixels);
    } else {
      EXPECT_EQ(nullptr, p.bad_pixels);
    }
    // Everything else keeps what the decoder had.
    uint8_t untouched[16];
    std::memset(untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(0, std::memcmp(&p.use_camera_matrix, untouched, sizeof untouched));
    EXPECT_EQ(0, std::memcmp(&p.half_size, untouched, sizeof p.half_size));
    EXPECT_EQ(0, std::memcmp(&p.aber[1], untouched, sizeof p.aber[1]));
  }
}

// The decoder takes the two file names in the system code page and opens them as they are. A name
// goes in that code page exactly (never with look-alike characters), or else as the file's short
// name when that converts; on a system whose code page is UTF-8 every name converts. A name that
// converts neither way is reported, not passed.
TEST_F(Session, FileNamesReachTheDecoderExactlyInTheCodePage) {
  const std::wstring plain = temp.Write(L"dark frame.pgm", {1});
  const std::wstring accented = temp.Write(L"dunkel \u00E9t\u00E9 long.pgm", {1});
  const std::wstring chinese = temp.Write(L"dark \u4E2D\u6587 frame.pgm", {1});
  auto shortName = [](const std::wstring& path) {
    wchar_t s[MAX_PATH] = L"";
    GetShortPathNameW(path.c_str(), s, MAX_PATH);
    return std::wstring(s);
  };
  struct Row {
    const char* name;
    unsigned code_page;
    bool short_names;  // the volume keeps short names
    std::wstring path;
    int result;
    std::wstring passed;  // the wide form of what the decoder gets
  } rows[] = {
      {"plain name", 1252, true, plain, 1, plain},
      {"accented name in its code page", 1252, true, accented, 1, accented},
      {"accented name on a UTF-8 system", CP_UTF8, true, accented, 1, accented},
      {"Chinese name on a UTF-8 system", CP_UTF8, true, chinese, 1, chinese},
      {"Chinese name in a Western code page: its short name", 1252, true, chinese, 1, shortName(chinese)},
      {"accented name in a Cyrillic code page: its short name", 1251, true, accented, 1, shortName(accented)},
      {"Chinese name in a Western code page without short names", 1252, false, chinese, -1, L""},
      {"plain name without short names", 1252, false, plain, 1, plain},
      {"missing file", 1252, true, plain + L".missing", 0, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    develop_UseShortNames(row.short_names);
    char narrow[MAX_PATH * 2];
    memset(narrow, 'x', sizeof narrow);
    EXPECT_EQ(row.result, develop_NarrowPathIn(row.code_page, row.path.c_str(), narrow, MAX_PATH * 2));
    develop_UseShortNames(1);
    wchar_t back[MAX_PATH] = L"";
    MultiByteToWideChar(row.code_page, 0, narrow, -1, back, MAX_PATH);
    EXPECT_EQ(row.passed, back);
    if (row.result == 1 && row.code_page == GetACP()) {
      // What the decoder does with it.
      FILE* f = fopen(narrow, "rb");
      EXPECT_NE(nullptr, f);
      if (f) fclose(f);
    }
  }
  // The short names that stand in are plain ASCII here.
  EXPECT_EQ(shortName(chinese).find(L'\u4E2D'), std::wstring::npos);
  EXPECT_NE(shortName(chinese), chinese);
}

// ---------------------------------------------------------------------------------------------------
// Opening and developing

const std::vector<std::wstring> kGoodOpen = {
    L"LOADER\nLoading file...",           L"RAW\nLoading RAW file...",
    L"RAW\nUnpacking image...",           L"RAW\nUnpacking data...",
    L"RAW\nProcessing 48-bit image...",   L"RAW\nGenerating final image...",
    L"RAW\nRefreshing buffers...",        L"RAW\nRAW file loaded successfully...",
    L"OPEN\nFile loaded successfully...",
};

TEST_F(Session, OpensADngFixture) {
  HWND main =
      CreateWindowW(L"STATIC", L"Tessaro Negora", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  wnd_SetMainWindow(main);
  DngRecipe recipe = dng_DefaultRecipe();
  recipe.artist = "  Test Bench \t";
  const std::wstring path = temp.WriteDng(L"fixture.dng", recipe);
  lstrcpyW(app_Session()->save_path, L"C:\\old.ts5");

  ASSERT_EQ(1, app_OpenFile(path.c_str()));
  AppSession* s = app_Session();
  EXPECT_EQ(path, s->current_path);
  EXPECT_EQ(0, s->save_path[0]);
  EXPECT_EQ(kGoodOpen, StatusTexts());
  // Each status text is also the workspace message for 3500 ms, and the open first removes one.
  ASSERT_GT(announce_Count(), 2);
  EXPECT_EQ(kAnnounceWorkspaceMessage, announce_Entry(0)->kind);
  EXPECT_EQ(0, announce_Entry(0)->text[0]);
  int messages = 0, progress = 0, last_progress = -1;
  for (int i = 0; i < announce_Count(); ++i) {
    const AnnounceEntry* e = announce_Entry(i);
    if (e->kind == kAnnounceWorkspaceMessage && e->text[0]) {
      ++messages;
      EXPECT_EQ(kWorkspaceMessageMs, e->value);
    }
    if (e->kind == kAnnounceProgress) {
      ++progress;
      EXPECT_TRUE(e->value >= 0 && (e->value <= 10000 || e->value == kProgressNone)) << e->value;
      last_progress = e->value;
    }
  }
  EXPECT_EQ(int(kGoodOpen.size()), messages);
  EXPECT_GT(progress, 3);
  EXPECT_EQ(kProgressNone, last_progress);

  // The developed buffer and the display Surface.
  ASSERT_NE(nullptr, s->developed.pixels);
  EXPECT_EQ(64u, s->developed.width);
  EXPECT_EQ(48u, s->developed.height);
  EXPECT_EQ(64u * 6, s->developed.stride);
  ASSERT_EQ(64, s->display.width);
  ASSERT_EQ(48, s->display.height);
  uint32_t* px = surface_lock(&s->display);
  ASSERT_NE(nullptr, px);
  uint64_t sum = 0;
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const uint16_t* d = s->developed.pixels + (y * 64 + x) * 3;
      auto show = [](uint16_t v) { return std::min(255u, (uint32_t(v) + 128) >> 8); };
      ASSERT_EQ(show(d[0]) << 16 | show(d[1]) << 8 | show(d[2]), px[y * s->display.pitch + x]);
      sum += d[0] + d[1] + d[2];
    }
  surface_unlock(&s->display);
  EXPECT_GT(sum / (64 * 48 * 3), 5000u);  // a developed picture, not black

  // The mark-up text, byte for byte.
  ASSERT_NE(nullptr, s->metadata);
  uint32_t size = 0;
  const uint8_t* text = meta_FindEntry(s->metadata, uint32_t(GlobalSize(s->metadata)), META_ID_MARK, &size);
  ASSERT_NE(nullptr, text);
  const std::string expected =
      "exif.make=Fixture Optics;\r\nexif.model=FX-1;\r\nexif.artist=Test Bench;\r\n"
      "exif.date_time=2021:06:15 14:30:45;\r\nexif.date_time_original=2021:06:15 14:30:45;\r\n"
      "exif.date_time_digitized=2021:06:15 14:30:45;\r\nexif.exposure_time=1/250 sec;\r\n"
      "exif.aperture=f/5.6;\r\nexif.ISO_speed=ISO-400;\r\nexif.focal_length=50 mm;\r\n"
      "exif.color_space=1 (sRGB);\r\n";
  EXPECT_EQ(expected, reinterpret_cast<const char*>(text));
  EXPECT_EQ(expected.size() + 1, size);
  EXPECT_EQ(8 + size, reinterpret_cast<const meta_tag_META*>(s->metadata)->size);
  EXPECT_GE(GlobalSize(s->metadata), expected.size() + 1 + 1040);

  // The windows around the session.
  wchar_t title[128];
  GetWindowTextW(main, title, 128);
  EXPECT_STREQ(L"fixture.dng | Tessaro Negora", title);
  // A new photo is fitted to the workspace, which redraws it; no second plain redraw.
  EXPECT_EQ(1, g_shell_calls.fit);
  EXPECT_EQ(0, g_shell_calls.redraw);
  EXPECT_EQ(1, g_shell_calls.popups);
  EXPECT_EQ(1, g_shell_calls.markup);
  // The camera metadata stays in the session for the information strip, as the decoder gave it.
  EXPECT_STREQ("Fixture Optics", s->markup.make);
  EXPECT_STREQ("FX-1", s->markup.model);
  EXPECT_STREQ("  Test Bench \t", s->markup.artist);
  EXPECT_EQ(400.0f, s->markup.iso_speed);
  EXPECT_EQ(s->make, s->markup.make);
  EXPECT_EQ(1, mru_Double().calls);
  EXPECT_EQ(path, mru_Double().path);
  EXPECT_EQ(s->display.bitmap, mru_Double().image.bitmap);
  wnd_SetMainWindow(nullptr);
  DestroyWindow(main);
}

// A dark frame or dead pixel file whose name cannot reach the decoder is left out, and the
// development ends by saying so, also after the open's own success text; the photo still develops.
TEST_F(Session, FilesWhoseNamesCannotReachTheDecoderAreReported) {
  if (GetACP() != 1252) GTEST_SKIP() << "system code page " << GetACP() << " is not 1252";
  const std::wstring chinese = temp.Write(L"dark \u4E2D\u6587 frame.pgm", {1});
  develop_UseShortNames(0);  // as on a volume without short names
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  struct Row {
    const char* name;
    bool dark, dead;
    const wchar_t* warning;
  } rows[] = {
      {"dark frame", true, false,
       L"RAW WARNING\nDark frame file not used: its name cannot be passed to the raw decoder"},
      {"dead pixels", false, true,
       L"RAW WARNING\nDead pixel file not used: its name cannot be passed to the raw decoder"},
      {"both", true, true,
       L"RAW WARNING\nDark frame and dead pixel files not used: their names cannot be passed to the raw "
       L"decoder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    devset_Reset();
    if (row.dark) lstrcpyW(devset_Settings()->dark_frame_file, chinese.c_str());
    if (row.dead) lstrcpyW(devset_Settings()->dead_pixel_file, chinese.c_str());
    announce_Clear();
    ASSERT_EQ(1, app_OpenFile(good.c_str()));
    EXPECT_EQ(nullptr, app_Session()->decoder->imgdata.params.dark_frame);
    EXPECT_EQ(nullptr, app_Session()->decoder->imgdata.params.bad_pixels);
    std::vector<std::wstring> expected = kGoodOpen;
    expected.insert(expected.end() - 1, row.warning);
    expected.push_back(row.warning);
    EXPECT_EQ(expected, StatusTexts());
    // Reload: the warning is the last word again.
    announce_Clear();
    ASSERT_EQ(1, app_Develop());
    ASSERT_FALSE(StatusTexts().empty());
    EXPECT_EQ(row.warning, StatusTexts().back());
  }
  // With its short name the same file goes to the decoder, without a warning.
  develop_UseShortNames(1);
  announce_Clear();
  ASSERT_EQ(1, app_OpenFile(good.c_str()));
  EXPECT_NE(nullptr, app_Session()->decoder->imgdata.params.dark_frame);
  EXPECT_NE(nullptr, app_Session()->decoder->imgdata.params.bad_pixels);
  EXPECT_EQ(kGoodOpen, StatusTexts());
}

TEST_F(Session, TheDecoderGetsTheSettingsAndOtherPatternsDevelop) {
  DngRecipe recipe = dng_DefaultRecipe();
  const uint8_t gbrg[4] = {1, 2, 0, 1};
  std::memcpy(recipe.cfa, gbrg, 4);
  const std::wstring path = temp.WriteDng(L"gbrg.dng", recipe);
  DevelopSettings* s = devset_Settings();
  s->quality = 1;
  s->highlight_mode = 2;
  s->white_balance = 4;
  s->custom_multipliers[0] = 2.0f;
  s->srgb_gamma = 0;
  s->gamma_power = 2.4;
  ASSERT_EQ(1, app_OpenFile(path.c_str()));
  const libraw_output_params_t& p = app_Session()->decoder->imgdata.params;
  EXPECT_EQ(1, p.user_qual);
  EXPECT_EQ(2, p.highlight);
  EXPECT_EQ(2.0f, p.user_mul[0]);
  EXPECT_EQ(0, p.use_camera_wb);
  EXPECT_EQ(1 / 2.4, p.gamm[0]);
  EXPECT_EQ(16, p.output_bps);
  EXPECT_EQ(64u, app_Session()->developed.width);

  // Reload develops again with the same decoder, now with the new settings.
  LibRaw* decoder = app_Session()->decoder;
  s->quality = 0;
  announce_Clear();
  ASSERT_EQ(1, app_Develop());
  EXPECT_EQ(decoder, app_Session()->decoder);
  EXPECT_EQ(0, app_Session()->decoder->imgdata.params.user_qual);
  const std::vector<std::wstring> reload(kGoodOpen.begin() + 1, kGoodOpen.end() - 1);
  EXPECT_EQ(reload, StatusTexts());
  // Developing again renders and redraws the workspace without fitting it anew.
  EXPECT_EQ(1, g_shell_calls.fit);
  EXPECT_EQ(1, g_shell_calls.redraw);
  EXPECT_EQ(2, g_shell_calls.popups);
}

// Rendering on its own (as the curves and sharpness windows ask for it): the same developed buffer
// through the current tables into the display Surface, then one redraw; nothing without a buffer.
TEST_F(Session, RenderingRedrawsTheWorkspaceAndNeedsADevelopedBuffer) {
  EXPECT_EQ(0, app_Render());
  EXPECT_EQ(0, g_shell_calls.redraw);
  EXPECT_EQ(nullptr, app_Session()->display.pixels);

  const std::wstring path = temp.WriteDng(L"fixture.dng", dng_DefaultRecipe());
  ASSERT_EQ(1, app_OpenFile(path.c_str()));
  AppSession* s = app_Session();
  const std::vector<uint32_t> first(s->display.pixels, s->display.pixels + 64 * 48);
  announce_Clear();
  ASSERT_EQ(1, app_Render());
  EXPECT_EQ(1, g_shell_calls.redraw);
  EXPECT_EQ(0, announce_Count());  // rendering says nothing when it works
  EXPECT_TRUE(std::equal(first.begin(), first.end(), s->display.pixels));

  // A sharper look is a fresh render of the unchanged developed buffer.
  adj_SetAmount(1.0);
  ASSERT_EQ(1, app_Render());
  EXPECT_EQ(2, g_shell_calls.redraw);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), s->display.pixels));
  adj_SetAmount(0);
  ASSERT_EQ(1, app_Render());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), s->display.pixels));
}

TEST_F(Session, BadInputKeepsThePreviousImageAndPath) {
  HWND main = CreateWindowW(L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  wnd_SetMainWindow(main);
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  ASSERT_EQ(1, app_OpenFile(good.c_str()));
  AppSession* s = app_Session();
  const HBITMAP bitmap = s->display.bitmap;
  std::vector<uint32_t> shown(s->display.pixels, s->display.pixels + 64 * 48);
  wchar_t title[128];
  GetWindowTextW(main, title, 128);
  const std::wstring good_title = title;

  std::string text;
  for (int i = 0; i < 200; ++i) text += "This is a letter, not a raw file.\r\n";
  const std::wstring not_raw = temp.Write(L"letter.CR2", std::vector<uint8_t>(text.begin(), text.end()));
  const std::wstring header_only = temp.Write(L"header.CR2", ReadBytes(kSampleCr2, 100 * 1024));
  const std::wstring cut = temp.Write(L"cut.CR2", ReadBytes(kSampleCr2, 4500 * 1024));
  const std::wstring empty = temp.Write(L"empty.CR2", {});
  auto refused = [](const wchar_t* reason) {
    return std::vector<std::wstring>{L"LOADER\nLoading file...", L"RAW\nLoading RAW file...",
                                     std::wstring(L"RAW ERROR\n") + reason, L"LOADER\nLoading FAILED!!..."};
  };
  struct Row {
    const char* name;
    const wchar_t* path;
    std::vector<std::wstring> texts;  // empty: ignored without a message
    bool developed_buffer_gone;
  } rows[] = {
      {"text file named .CR2", not_raw.c_str(), refused(L"Unsupported file format or not RAW file"), true},
      {"empty file", empty.c_str(), refused(L"Input/output error"), true},
      {"first 100 KB of a CR2", header_only.c_str(), refused(L"Unsupported file format or not RAW file"), true},
      {"CR2 cut in its raw data (a fatal unpack error)",
       cut.c_str(),
       {L"LOADER\nLoading file...", L"RAW\nLoading RAW file...", L"RAW\nUnpacking image...",
        L"RAW ERROR\nInput/output error", L"LOADER\nLoading FAILED!!..."},
       true},
      {"folder", temp.path.c_str(), {}, false},
      {"two characters", L"C:", {}, false},
      {"missing file", L"C:\\no\\such\\file.CR2", {}, false},
      {"null", nullptr, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    announce_Clear();
    ASSERT_EQ(1, app_Develop());  // the good file again, so that every row starts from it
    announce_Clear();
    mru_Double().calls = 0;
    EXPECT_EQ(0, app_OpenFile(row.path));
    EXPECT_EQ(row.texts, StatusTexts());
    EXPECT_EQ(good, s->current_path);
    EXPECT_EQ(bitmap, s->display.bitmap);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s->display.pixels));
    EXPECT_EQ(row.developed_buffer_gone, s->developed.pixels == nullptr);
    EXPECT_STREQ("Fixture Optics", s->markup.make);  // the information strip still names the shown photo
    GetWindowTextW(main, title, 128);
    EXPECT_EQ(good_title, title);
    EXPECT_EQ(0, mru_Double().calls);
  }
  wnd_SetMainWindow(nullptr);
  DestroyWindow(main);
}

// Damaged raw files. A file that ends early is refused like any other bad file (previous image,
// path and title kept), whatever its format; damaged data inside a whole file develops as far as the
// decoder can, and the open ends with a warning naming where the damage starts.
TEST_F(Session, DamagedFilesAreRefusedOrDevelopWithAWarning) {
  HWND main = CreateWindowW(L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  wnd_SetMainWindow(main);
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  ASSERT_EQ(1, app_OpenFile(good.c_str()));
  AppSession* s = app_Session();
  const HBITMAP bitmap = s->display.bitmap;
  std::vector<uint32_t> shown(s->display.pixels, s->display.pixels + 64 * 48);

  const std::vector<uint8_t> cr2 = ReadBytes(kSampleCr2);
  ASSERT_GT(cr2.size(), 4000000u);
  DngRecipe big = dng_DefaultRecipe();
  big.width = 640;
  big.height = 480;
  std::vector<uint8_t> dng;
  ASSERT_EQ(1, dng_Build(&big, &dng));
  const size_t dng_pixels = size_t(640) * 480 * 2;
  ASSERT_GT(dng.size(), dng_pixels);
  // The same picture as one lossless JPEG stream, as cameras and converters write DNG files: the
  // decoder reads it byte by byte, where a reader that gives zeros past the end hides the cut.
  big.lossless_jpeg = true;
  std::vector<uint8_t> ljpeg;
  ASSERT_EQ(1, dng_Build(&big, &ljpeg));
  const size_t ljpeg_data = ljpeg.size() - (dng.size() - dng_pixels);
  // A headerless file that the decoder knows only by its size (a Kodak DC20's 62464 bytes).
  const std::vector<uint8_t> kodak(62464, 0x80);
  auto head = [](const std::vector<uint8_t>& bytes, size_t n) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(n));
  };
  // Bytes of the sample photo's compressed image data overwritten with a fixed noise.
  std::vector<uint8_t> stretch = cr2;
  const size_t stretch_at = cr2.size() * 6 / 10, stretch_bytes = 4096;
  uint32_t noise = 12345;
  for (size_t i = 0; i < stretch_bytes; ++i) {
    noise = noise * 1103515245u + 12345u;
    stretch[stretch_at + i] = uint8_t(noise >> 16);
  }

  const std::vector<std::wstring> cut_in_data = {L"LOADER\nLoading file...", L"RAW\nLoading RAW file...",
                                                 L"RAW\nUnpacking image...", L"RAW ERROR\nInput/output error",
                                                 L"LOADER\nLoading FAILED!!..."};
  const std::vector<std::wstring> unknown = {L"LOADER\nLoading file...", L"RAW\nLoading RAW file...",
                                             L"RAW ERROR\nUnsupported file format or not RAW file",
                                             L"LOADER\nLoading FAILED!!..."};
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::wstring> refused;  // empty: develops, with a warning
  } rows[] = {
      {"CR2, first half", head(cr2, cr2.size() / 2), cut_in_data},
      {"CR2 without its last 64 KB", head(cr2, cr2.size() - 65536), cut_in_data},
      {"DNG cut in its image data", head(dng, dng.size() - dng_pixels / 2), cut_in_data},
      {"DNG without its last row", head(dng, dng.size() - 640 * 2), cut_in_data},
      {"lossless JPEG DNG, first half of its image data", head(ljpeg, ljpeg.size() - ljpeg_data / 2), cut_in_data},
      {"lossless JPEG DNG without its last 1000 bytes", head(ljpeg, ljpeg.size() - 1000), cut_in_data},
      {"headerless Kodak without its last byte", head(kodak, kodak.size() - 1), unknown},
      {"CR2 with a stretch of noise in its image data", stretch, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::wstring path = temp.Write(L"damaged" + std::to_wstring(&row - rows) + L".raw", row.bytes);
    ASSERT_EQ(1, app_OpenFile(good.c_str()));
    announce_Clear();
    mru_Double().calls = 0;
    if (!row.refused.empty()) {
      EXPECT_EQ(0, app_OpenFile(path.c_str()));
      EXPECT_EQ(row.refused, StatusTexts());
      EXPECT_EQ(good, s->current_path);
      EXPECT_EQ(bitmap, s->display.bitmap);
      EXPECT_TRUE(std::equal(shown.begin(), shown.end(), s->display.pixels));
      EXPECT_EQ(0, mru_Double().calls);
    } else {
      EXPECT_EQ(1, app_OpenFile(path.c_str()));
      const std::vector<std::wstring> texts = StatusTexts();
      ASSERT_EQ(kGoodOpen.size() + 2, texts.size());
      // The warning follows both success texts, as the other warnings of a development do.
      EXPECT_EQ(texts[kGoodOpen.size() - 1], texts.back());
      const std::wstring prefix = L"RAW WARNING\nImage data corrupted at offset ";
      ASSERT_EQ(prefix, texts.back().substr(0, prefix.size()));
      const unsigned long offset = wcstoul(texts.back().c_str() + prefix.size(), nullptr, 10);
      EXPECT_GE(offset, stretch_at);
      EXPECT_LT(offset, cr2.size());
      EXPECT_EQ(L": the picture may be damaged", texts.back().substr(texts.back().find(L':')));
      EXPECT_EQ(path, s->current_path);
      EXPECT_EQ(1, mru_Double().calls);
      // A development of the whole photo again finds the same damage.
      announce_Clear();
      ASSERT_EQ(1, app_Develop());
      EXPECT_EQ(texts.back(), StatusTexts().back());
    }
    // The decoder keeps no hold on the file once the open is over.
    EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
  }
  // A whole file of the same kinds develops without a warning; both DNG files give the same picture.
  std::vector<uint16_t> first;
  const std::vector<uint8_t>* const wholes[] = {&dng, &ljpeg, &kodak};
  for (size_t i = 0; i < std::size(wholes); ++i) {
    const std::vector<uint8_t>* bytes = wholes[i];
    const std::wstring path = temp.Write(L"whole" + std::to_wstring(i) + L".raw", *bytes);
    announce_Clear();
    EXPECT_EQ(1, app_OpenFile(path.c_str()));
    EXPECT_EQ(kGoodOpen, StatusTexts());
    EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
    const DevelopedBuffer& d = s->developed;
    ASSERT_NE(nullptr, d.pixels);
    const std::vector<uint16_t> developed(d.pixels, d.pixels + size_t(d.width) * d.height * 3);
    if (bytes == &dng) first = developed;
    if (bytes == &ljpeg) {
      EXPECT_TRUE(developed == first) << "the lossless JPEG DNG develops differently";
    }
  }
  wnd_SetMainWindow(nullptr);
  DestroyWindow(main);
}

// With a language loaded the announcements still carry the program's own words: the status bar and
// the workspace message translate them when they draw, and look for the warning words in them.
TEST_F(Session, ARefusedFileIsAnnouncedInEnglishUnderALanguage) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "This is a letter, not a raw file.\r\n";
  const std::wstring not_raw = temp.Write(L"letter.CR2", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(1, lang_LoadFile(TESSARO_BINARY_DIR L"\\bin\\Language\\German.lang"));
  EXPECT_EQ(0, app_OpenFile(not_raw.c_str()));
  lang_Unload();
  const std::vector<std::wstring> expected = {L"LOADER\nLoading file...", L"RAW\nLoading RAW file...",
                                              L"RAW ERROR\nUnsupported file format or not RAW file",
                                              L"LOADER\nLoading FAILED!!..."};
  EXPECT_EQ(expected, StatusTexts());
  std::vector<std::wstring> messages;
  for (int i = 0; i < announce_Count(); ++i)
    if (announce_Entry(i)->kind == kAnnounceWorkspaceMessage && announce_Entry(i)->text[0])
      messages.push_back(announce_Entry(i)->text);
  EXPECT_EQ(expected, messages);
}

TEST_F(Session, EveryOpenDeletesTheOldDecoder) {
  const std::wstring empty = temp.Write(L"empty.dng", {});
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  for (const std::wstring& path : {good, empty, empty, good, good}) {
    EXPECT_EQ(path == good ? 1 : 0, app_OpenFile(path.c_str()));
    EXPECT_EQ(0, Watched()) << "the decoder of the open before is still alive";
    ASSERT_NE(nullptr, app_Session()->decoder);
    Watch(app_Session()->decoder);
  }
  app_FreeSession();
  EXPECT_EQ(0, Watched());
  EXPECT_EQ(nullptr, app_Session()->decoder);
}

TEST_F(Session, DevelopWithoutADecoderDoesNothing) {
  EXPECT_EQ(0, app_Develop());
  EXPECT_EQ(0, announce_Count());
}

// ---------------------------------------------------------------------------------------------------
// Saving

TEST_F(Session, SaveHandsTheImageAndItsMetadataToThePipeline) {
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  ASSERT_EQ(1, app_OpenFile(good.c_str()));
  AppSession* s = app_Session();
  const AppShell shell = {reinterpret_cast<HWND>(0x1234), nullptr, nullptr, nullptr, nullptr};
  app_SetShell(&shell);
  struct Row {
    const char* name;
    int result, quiet;
    int returned;
    const wchar_t* status;  // null: none
    bool save_path_set;
  } rows[] = {
      {"saved", 1, 0, 1, L"SAVE\nImage saved successfully...", true},
      {"saved quietly", 1, 1, 1, nullptr, false},
      {"failed", 0, 0, 0, L"SAVE ERROR\nImage Not Saved!!", false},
      {"failed quietly", 0, 1, 0, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    announce_Clear();
    s->save_path[0] = 0;
    save_Double() = SaveDouble{};
    save_Double().result = row.result;
    EXPECT_EQ(row.returned, app_SaveImage(L"C:\\out\\photo.ts5", row.quiet));
    const SaveDouble& d = save_Double();
    ASSERT_EQ(1, d.calls);
    EXPECT_EQ(L"C:\\out\\photo.ts5", d.path);
    EXPECT_EQ(s->display.bitmap, d.layer.surface.bitmap);
    EXPECT_EQ(0, d.layer.x + d.layer.y + d.layer.options + d.layer.frame_delay + d.layer.group_id +
                     d.layer.transparency + d.layer.name[0]);
    EXPECT_EQ(s->metadata, d.layer.meta_data);
    EXPECT_EQ(int32_t(reinterpret_cast<const meta_tag_META*>(s->metadata)->size + 16), d.layer.meta_size);
    EXPECT_EQ(shell.workspace, d.request.owner);
    EXPECT_EQ(0, d.request.quiet + d.request.img_type + d.request.img_subtype);
    const std::vector<std::wstring> texts = StatusTexts();
    if (row.status) {
      EXPECT_EQ(std::vector<std::wstring>{row.status}, texts);
    } else {
      EXPECT_TRUE(texts.empty());
    }
    EXPECT_EQ(row.save_path_set ? L"C:\\out\\photo.ts5" : L"", std::wstring(s->save_path));
  }
  // Without a metadata block the layer says so.
  GlobalFree(s->metadata);
  s->metadata = nullptr;
  save_Double() = SaveDouble{};
  app_SaveImage(L"C:\\out\\photo.ts5", 1);
  EXPECT_EQ(nullptr, save_Double().layer.meta_data);
  EXPECT_EQ(0, save_Double().layer.meta_size);
}

// ---------------------------------------------------------------------------------------------------
// Small pieces

TEST(SessionText, TitleAndProgress) {
  wchar_t title[128];
  app_TitleText(L"C:\\photos\\IMG_5952.CR2", title, 128);
  EXPECT_STREQ(L"IMG_5952.CR2 | Tessaro Negora", title);
  app_TitleText(L"Z:/photos/forward.dng", title, 128);
  EXPECT_STREQ(L"forward.dng | Tessaro Negora", title);
  app_TitleText(L"C:\\p\\abcdefghijklmnopqrstuvwxyz0123456.CR2", title, 128);  // 37 characters
  EXPECT_STREQ(L"abcdefghijklmn...xyz0123456.CR2 | Tessaro Negora", title);
  app_TitleText(L"C:\\p\\abcdefghijklmnopqrstuvwxyz012.CR2", title, 128);  // 33 characters
  EXPECT_STREQ(L"abcdefghijklmn...tuvwxyz012.CR2 | Tessaro Negora", title);
  app_TitleText(L"C:\\p\\abcdefghijklmnopqrstuvwxyz01.CR2", title, 128);  // 32 characters: kept
  EXPECT_STREQ(L"abcdefghijklmnopqrstuvwxyz01.CR2 | Tessaro Negora", title);

  struct Row {
    int done, total, value;
  } rows[] = {{0, 0, 10001}, {5, 4, 10001}, {0, 4, 0}, {1, 3, 3333}, {2, 3, 6667}, {4, 4, 10000}, {-1, 0, 10001}};
  for (const Row& row : rows)
    EXPECT_EQ(row.value, app_ProgressValue(row.done, row.total)) << row.done << "/" << row.total;
  announce_Clear();
  EXPECT_EQ(0, app_ProgressHandler(nullptr, LIBRAW_PROGRESS_INTERPOLATE, 1, 4));
  ASSERT_EQ(1, announce_Count());
  EXPECT_EQ(kAnnounceProgress, announce_Entry(0)->kind);
  EXPECT_EQ(2500, announce_Entry(0)->value);
}

}  // namespace
