// The suite's error log and the report of a fault caught by the message loop's guard.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "negora/app/shell.h"
#include "negora/toolkit/exc.h"
#include "shared/folder.h"
#include "tests/app/fixture.h"
#include "tests/support/testkit.h"

using namespace shelltest;

TEST(ErrorLog, AppendsUtf16LinesWithoutByteOrderMark) {
  testkit::ScratchFolder scratch(L"shell_test");
  const std::wstring log = scratch.Path(L"suite_error.log");
  EXPECT_EQ(app_LogErrorTo(log.c_str(), L"first line"), 1);
  EXPECT_EQ(app_LogErrorTo(log.c_str(), L"zweite Zeile \u00e4\u20ac"), 1);
  EXPECT_EQ(testkit::ReadFile(log).value_or("").substr(0, 2), std::string("f\0", 2));
  EXPECT_EQ(testkit::ReadWide(log), L"first line\r\nzweite Zeile \u00e4\u20ac\r\n");
}

TEST(ErrorLog, EmptyTextWritesNothing) {
  testkit::ScratchFolder scratch(L"shell_test");
  const std::wstring log = scratch.Path(L"suite_error.log");
  EXPECT_EQ(app_LogErrorTo(log.c_str(), L""), 0);
  EXPECT_EQ(app_LogErrorTo(log.c_str(), nullptr), 0);
  EXPECT_EQ(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ErrorLog, LogOverTheLimitIsEmptiedFirst) {
  struct Row {
    size_t bytes;
    bool emptied;
  } rows[] = {{65536, false}, {65538, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    testkit::ScratchFolder scratch(L"shell_test");
    const std::wstring log = scratch.Path(L"suite_error.log");
    EXPECT_TRUE(testkit::WriteFile(log, std::string(row.bytes, 'a')));
    EXPECT_EQ(app_LogErrorTo(log.c_str(), L"new"), 1);
    const std::string after = testkit::ReadFile(log).value_or("");
    if (row.emptied) {
      EXPECT_EQ(testkit::ReadWide(log), L"new\r\n");
    } else {
      EXPECT_EQ(after.size(), row.bytes + 10);
    }
  }
}

// The log's name or its folder is a link, or the log has a second name elsewhere: the line is lost
// rather than written into another account's file, and nothing is made where a link points.
TEST(ErrorLog, NeverWritesThroughALinkOrASecondName) {
  testkit::ScratchFolder scratch(L"shell_test"), outside(L"shell_outside");
  const std::wstring victim = outside.File(L"victim.txt", "precious");
  const std::wstring linkedFolder = scratch.Path(L"linked");
  ASSERT_TRUE(testkit::MakeLink(linkedFolder, outside.Root()));
  const std::wstring linkedLog = scratch.Path(L"link.log"), secondName = scratch.Path(L"second.log");
  ASSERT_TRUE(testkit::MakeLink(linkedLog, victim));
  ASSERT_TRUE(CreateHardLinkW(secondName.c_str(), victim.c_str(), nullptr));
  const std::wstring dangling = scratch.Path(L"dangling.log");
  ASSERT_TRUE(testkit::MakeLink(dangling, outside.Path(L"made.log")));
  for (const std::wstring& log : {linkedLog, secondName, dangling, linkedFolder + L"\\suite_error.log"}) {
    SCOPED_TRACE(testing::PrintToString(log));
    EXPECT_EQ(app_LogErrorTo(log.c_str(), L"line"), 0);
  }
  EXPECT_EQ(testkit::ReadFile(victim), "precious");
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{L"victim.txt"});
}

TEST(ErrorLog, BusyLogLosesTheLineQuickly) {
  testkit::ScratchFolder scratch(L"shell_test");
  const std::wstring log = scratch.Path(L"suite_error.log");
  HANDLE held = CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const DWORD start = GetTickCount();
  EXPECT_EQ(app_LogErrorTo(log.c_str(), L"lost"), 0);
  EXPECT_LT(GetTickCount() - start, 1000u);
  CloseHandle(held);
  EXPECT_EQ(testkit::ReadFile(log).value_or("").size(), 0u);
}

namespace {

void writeNull(void*) {
  volatile int* p = nullptr;
  *p = 1;
}

// The suite's error log, removed; empty when the data folder is unknown.
std::wstring fresh_suite_log() {
  wchar_t path[MAX_PATH];
  if (!folder_Data(path)) return L"";
  const std::wstring log = std::wstring(path) + L"\\suite_error.log";
  DeleteFileW(log.c_str());
  return log;
}

}  // namespace

TEST(ErrorLog, FaultReportGoesToTheSuiteLogInOneLine) {
  const std::wstring log = fresh_suite_log();
  ASSERT_FALSE(log.empty());
  ExcRecordCopy copy = {};
  ASSERT_EQ(exc_Guard(writeNull, nullptr, &copy), 0);
  app_ReportException(&copy.record);
  copy.record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  copy.record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
  app_ReportException(&copy.record);
  const std::wstring text = testkit::ReadWide(log);
  // The address of the faulting instruction varies; check the parts around it.
  EXPECT_EQ(text.find(L"Tessaro Negora: Continuable Error at 0x"), 0u);
  EXPECT_NE(text.find(L": Access Violation Writing at 0x00000000\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"Tessaro Negora: Fatal Error at 0x00001234: Access Violation Writing at 0x00000000\r\n"),
            std::wstring::npos);
  DeleteFileW(log.c_str());
}

// A tool window's keyboard navigation runs inside the guard like every other handler: a fault in a
// control asked for its dialog code while a key goes to a tool window is logged, and the loop lives.
namespace {

LRESULT CALLBACK faulting_control(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETDLGCODE) writeNull(nullptr);
  return DefWindowProcW(wnd, msg, wp, lp);
}

}  // namespace

TEST(ErrorLog, AFaultInAToolWindowsNavigationIsCaughtAndLogged) {
  const std::wstring log = fresh_suite_log();
  ASSERT_FALSE(log.empty());
  WNDCLASSW wc = {};
  wc.lpfnWndProc = faulting_control;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"tes_faulting_control";
  RegisterClassW(&wc);
  HWND tool = CreateWindowW(L"STATIC", L"tool", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND control = CreateWindowW(L"tes_faulting_control", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 20, tool,
                               nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(tool && control);
  AppState* s = app_State();
  const HWND saved = s->markup;
  s->markup = tool;

  MSG key = {};
  key.hwnd = control;
  key.message = WM_KEYDOWN;
  key.wParam = VK_TAB;
  EXPECT_EQ(0, app_DispatchGuarded(&key));
  EXPECT_NE(testkit::ReadWide(log).find(L": Access Violation Writing at 0x00000000\r\n"), std::wstring::npos);
  // Messages for other windows still go through.
  MSG other = {};
  other.hwnd = tool;
  other.message = WM_NULL;
  EXPECT_EQ(1, app_DispatchGuarded(&other));

  s->markup = saved;
  DestroyWindow(tool);
  DeleteFileW(log.c_str());
}
