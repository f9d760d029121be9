// How long the interface texts of the programs take to translate: the shipped German table against
// a generated table of 32,768 pairs (the most a file can bring), each against a plain copy of the
// same texts measured in the same run. Prints the times of one pass over all texts and the ratios.
#include "shared/lang.h"
#include "shared/lang_internal.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_texts;
std::wstring g_german;  // the file's text
std::wstring g_big;     // the German pairs followed by generated ones, 32,768 in all

std::wstring Widen(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  size_t n = mbstowcs(out.data(), utf8.c_str(), out.size());
  if (n == static_cast<size_t>(-1)) return L"";
  out.resize(n);
  return out;
}

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return text;
}

// One text per line; \n and \" stand for a line break and a quotation mark.
void LoadTexts() {
  std::istringstream lines(ReadAll(LANG_BENCH_TEXTS));
  std::string line;
  while (std::getline(lines, line)) {
    std::string t;
    for (size_t i = 0; i < line.size(); i++) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '"')) {
        t += line[i + 1] == 'n' ? '\n' : '"';
        i++;
      } else {
        t += line[i];
      }
    }
    g_texts.push_back(Widen(t));
  }
}

void MakeBigTable() {
  const wchar_t* words[] = {L"Open", L"image",  L"file",    L"Save",  L"colour", L"layer",   L"Curve", L"point",
                            L"Zoom", L"window", L"Plug-in", L"error", L"Camera", L"setting", L"Copy",  L"raw"};
  std::wstring pairs;
  size_t begin = g_german.find(L"#XLAT_BEGIN");
  size_t end = g_german.find(L"#XLAT_END");
  std::wstring german = g_german.substr(begin, end - begin);
  int count = 0;
  for (wchar_t c : german) count += c == L'\n';
  count -= 1;  // the marker's own line
  unsigned seed = 12345;
  for (int i = count; i < kLangMaxPairs; i++) {
    std::wstring s;
    int n = 1 + static_cast<int>((seed >> 16) % 4);
    for (int k = 0; k < n; k++) {
      seed = seed * 1103515245u + 12345u;
      s += (k ? L" " : L"") + std::wstring(words[(seed >> 16) % 16]);
    }
    pairs += s + L" " + std::to_wstring(i) + L"x=T" + std::to_wstring(i) + L"\r\n";
  }
  g_big = german + pairs + L"#XLAT_END\r\n";
}

void Install(const std::wstring& text) {
  auto* buf = static_cast<wchar_t*>(lang_MemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wmemcpy(buf, text.c_str(), text.size() + 1);
  if (!lang_Install(L"bench.lang", buf)) {
    std::fprintf(stderr, "table not loaded\n");
    std::exit(1);
  }
}

void Copy(benchmark::State& state) {
  std::vector<wchar_t> dst(kLangDestChars);
  for (auto _ : state) {
    for (const std::wstring& t : g_texts) {
      wcsncpy(dst.data(), t.c_str(), kLangDestChars - 1);
      benchmark::DoNotOptimize(dst.data());
    }
  }
}

void Translate(benchmark::State& state, const std::wstring* table) {
  Install(*table);
  std::vector<wchar_t> dst(kLangDestChars);
  for (auto _ : state) {
    for (const std::wstring& t : g_texts) {
      lang_Translate(dst.data(), t.c_str());
      benchmark::DoNotOptimize(dst.data());
    }
  }
  state.counters["pairs"] = lang_Table()->count;
  lang_Unload();
}

// Keeps each benchmark's processor time per pass (all texts once): wall time on these shared
// machines mostly measures the other processes.
class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> perPass;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.iterations > 0) perPass[r.benchmark_name()] = r.GetAdjustedCPUTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  LoadTexts();
  g_german = Widen(ReadAll(LANG_BENCH_GERMAN));
  MakeBigTable();
  benchmark::RegisterBenchmark("copy", Copy)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("german", Translate, &g_german)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pairs32768", Translate, &g_big)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  Collect collect;
  benchmark::RunSpecifiedBenchmarks(&collect);
  double copy = collect.perPass["copy"], german = collect.perPass["german"], big = collect.perPass["pairs32768"];
  std::printf("%zu texts per pass: copy %.1f us, German table %.1f us, 32,768 pairs %.1f us\n", g_texts.size(), copy,
              german, big);
  if (copy > 0 && german > 0)
    std::printf("ratio German/copy %.1f, 32,768 pairs/German %.2f (goal: a pass under 2000 us)\n", german / copy,
                big / german);
  benchmark::Shutdown();
  return 0;
}
