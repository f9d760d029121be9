#include "tests/hatchbox/driver.h"

#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

#include <algorithm>
#include <cwchar>

namespace hbtest {

namespace {

constexpr DWORD kPollMs = 15;

struct TopWindow {
  HWND wnd;
  DWORD pid;
  std::wstring cls;
  std::wstring title;
};

BOOL CALLBACK collect(HWND wnd, LPARAM lp) {
  auto* out = reinterpret_cast<std::vector<TopWindow>*>(lp);
  TopWindow t = {wnd, 0, {}, {}};
  GetWindowThreadProcessId(wnd, &t.pid);
  wchar_t text[512] = {};
  GetClassNameW(wnd, text, 512);
  t.cls = text;
  text[0] = 0;
  GetWindowTextW(wnd, text, 512);
  t.title = text;
  out->push_back(t);
  return TRUE;
}

std::vector<TopWindow> topWindows() {
  std::vector<TopWindow> all;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

// A resource type or name: a number or a text.
struct ResId {
  bool isString = false;
  WORD id = 0;
  std::wstring text;
  LPCWSTR ptr() const { return isString ? text.c_str() : MAKEINTRESOURCEW(id); }
  static ResId from(LPCWSTR p) {
    ResId r;
    r.isString = !IS_INTRESOURCE(p);
    if (r.isString)
      r.text = p;
    else
      r.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
    return r;
  }
};

struct Resource {
  ResId type;
  ResId name;
  WORD lang;
  std::string data;
};

struct Walk {
  HMODULE module;
  std::vector<Resource>* out;
  ResId type;
  ResId name;
};

BOOL CALLBACK onLanguage(HMODULE module, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR lp) {
  Walk* w = reinterpret_cast<Walk*>(lp);
  HRSRC res = FindResourceExW(module, w->type.ptr(), w->name.ptr(), lang);
  HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
  const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (data) w->out->push_back({w->type, w->name, lang, std::string(data, SizeofResource(module, res))});
  return TRUE;
}

BOOL CALLBACK onName(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR lp) {
  Walk* w = reinterpret_cast<Walk*>(lp);
  w->name = ResId::from(name);
  EnumResourceLanguagesW(module, w->type.ptr(), w->name.ptr(), onLanguage, lp);
  return TRUE;
}

BOOL CALLBACK onType(HMODULE module, LPWSTR type, LONG_PTR lp) {
  Walk* w = reinterpret_cast<Walk*>(lp);
  w->type = ResId::from(type);
  EnumResourceNamesW(module, w->type.ptr(), onName, lp);
  return TRUE;
}

bool readResources(const std::wstring& program, std::vector<Resource>* out) {
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  Walk walk = {module, out, {}, {}};
  EnumResourceTypesW(module, onType, reinterpret_cast<LONG_PTR>(&walk));
  FreeLibrary(module);
  return !out->empty();
}

}  // namespace

std::wstring environmentWithTemp(const std::wstring& tmp) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    if (_wcsnicmp(p, L"TMP=", 4) == 0 || _wcsnicmp(p, L"TEMP=", 5) == 0) continue;
    block.append(p).push_back(L'\0');
  }
  FreeEnvironmentStringsW(env);
  block.append(L"TMP=" + tmp).push_back(L'\0');
  block.append(L"TEMP=" + tmp).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::wstring patchedProgram(const std::wstring& folder, const std::string* payload, bool dropSplash) {
  std::wstring original = binaryPath(L"bin\\hatchbox.exe");
  std::wstring copy = folder + L"\\hatchbox.exe";
  if (!CopyFileW(original.c_str(), copy.c_str(), FALSE)) return {};
  std::vector<Resource> resources;
  if (!readResources(original, &resources)) return {};
  // Rewritten from scratch: Wine's resource update ignores requests to delete single resources.
  HANDLE update = BeginUpdateResourceW(copy.c_str(), TRUE);
  if (!update) return {};
  bool ok = true;
  for (Resource& r : resources) {
    bool isPayload = r.type.isString && r.type.text == L"FILE_DATA" && r.name.isString && r.name.text == L"ZIPFILE";
    bool isSplash = r.type.isString && r.type.text == L"JPEG" && !r.name.isString && r.name.id == 103;
    if (isPayload) {
      if (!payload) continue;
      r.data = *payload;
    }
    if (isSplash && dropSplash) continue;
    ok = ok && UpdateResourceW(update, r.type.ptr(), r.name.ptr(), r.lang, r.data.empty() ? nullptr : r.data.data(),
                               static_cast<DWORD>(r.data.size()));
  }
  if (!EndUpdateResourceW(update, !ok) || !ok) return {};
  return copy;
}

HatchboxRun runHatchbox(const std::wstring& program, const std::wstring& tmp, const RunOptions& options) {
  HatchboxRun run;
  std::wstring cmd = L"\"" + program + L"\"";
  if (!options.args.empty()) cmd += L" " + options.args;
  std::wstring env = environmentWithTemp(tmp);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | (options.beforeStart ? CREATE_SUSPENDED : 0), env.data(), nullptr,
                      &si, &pi))
    return run;
  if (options.beforeStart) {
    options.beforeStart(pi.dwProcessId);
    ResumeThread(pi.hThread);
  }
  CloseHandle(pi.hThread);
  run.pid = pi.dwProcessId;
  wchar_t name[40];
  swprintf(name, 40, L"\\_tes_setup_sfx%08x", static_cast<unsigned>(pi.dwProcessId));
  run.folder = tmp + name;

  bool answered = false;
  bool closed = false;
  DWORD waited = 0;
  for (;;) {
    bool ended = WaitForSingleObject(pi.hProcess, kPollMs) == WAIT_OBJECT_0;
    waited += kPollMs;
    HWND splash = nullptr;
    std::vector<TopWindow> windows = topWindows();
    for (const TopWindow& w : windows) {
      if (w.pid == run.pid && w.cls == L"TessGlass_SfxBox") {
        splash = w.wnd;
        // A window that its creation refuses exists for a moment before it is destroyed;
        // only a shown splash counts as seen.
        if (IsWindowVisible(w.wnd)) run.sawSplash = true;
        if (run.titles.empty() || run.titles.back() != w.title) run.titles.push_back(w.title);
        GetClientRect(w.wnd, &run.splashClient);
      }
    }
    if (splash && options.closeSplash && !closed) {
      PostMessageW(splash, WM_CLOSE, 0, 0);
      closed = true;
    }
    for (const TopWindow& w : windows) {
      if (!testkit::IsDialog(w.wnd) || !IsWindowVisible(w.wnd)) continue;
      if (w.pid == run.pid && !answered) {
        run.boxCaption = w.title;
        run.boxText = testkit::ReadMessageBox(w.wnd).text;
        run.splashVisibleAtBox = splash && IsWindowVisible(splash);
        if (splash) {
          wchar_t title[256] = {};
          GetWindowTextW(splash, title, 256);
          run.titleAtBox = title;
        }
        if (options.onBox) options.onBox(w.wnd, splash);
        testkit::PressButton(w.wnd, IDOK);
        answered = true;
      } else if (w.pid != run.pid && w.title == L"Tessaro Setup (demo)" && run.setupBoxText.empty()) {
        run.setupBoxText = testkit::ReadMessageBox(w.wnd).text;
        run.splashVisibleAtSetupBox = splash && IsWindowVisible(splash);
        run.folderExistedAtSetupBox = testkit::Exists(run.folder);
        testkit::PressButton(w.wnd, IDOK);
      }
    }
    if (ended) break;
    if (waited >= options.timeoutMs) {
      TerminateProcess(pi.hProcess, 1234);
      WaitForSingleObject(pi.hProcess, 5000);
      CloseHandle(pi.hProcess);
      return run;
    }
  }
  QueryPerformanceCounter(&end);
  run.seconds = double(end.QuadPart - start.QuadPart) / double(freq.QuadPart);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hProcess);
  run.finished = true;
  return run;
}

std::string setupLog(const std::wstring& tmp) { return testkit::ReadFile(tmp + L"\\tes_demo_setup.log").value_or(""); }

}  // namespace hbtest
