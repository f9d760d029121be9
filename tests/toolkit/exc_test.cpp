// The fault guard with real faults, and the descriptions of exception records.
#include <gtest/gtest.h>

#include "negora/toolkit/exc.h"

#include <float.h>
#include <cmath>
#include <string>

namespace {

std::wstring Describe(DWORD code, ULONG_PTR p0 = 0, ULONG_PTR p1 = 0, DWORD params = 0) {
  EXCEPTION_RECORD r = {};
  r.ExceptionCode = code;
  r.NumberParameters = params;
  r.ExceptionInformation[0] = p0;
  r.ExceptionInformation[1] = p1;
  wchar_t text[256] = L"?";
  EXPECT_EQ(exc_Describe(&r, text), 1);
  return text;
}

TEST(ExcDescribe, NamesEveryKindOfFault) {
  struct Row {
    DWORD code;
    ULONG_PTR p0, p1;
    DWORD params;
    const wchar_t* want;
  } rows[] = {
      {0xC0000005, 1, 0, 2, L"Access Violation Writing at 0x00000000"},
      {0xC0000005, 0, 0x1234, 2, L"Access Violation Reading at 0x00001234"},
      {0xC0000094, 0, 0, 0, L"Integer Divide By Zero"},
      {0xC000008E, 0, 0, 0, L"Floating-point Divide By Zero"},
      {0xC0000092, 0, 0, 0, L"Floating-point Stack Overflow or Underflow"},
      {0xC00000FD, 0, 0, 0, L"Stack Overflow"},
      {0xC0000096, 0, 0, 0, L"Priviledged Instruction"},
      {0x80000003, 0, 0, 0, L"Breakpoint"},
      {0xE06D7363, 0, 0, 0, L"Unknown Exception (0xE06D7363)"},
      {0x00000000, 0, 0, 0, L"Unknown Exception (0x00000000)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.code);
    EXPECT_EQ(Describe(row.code, row.p0, row.p1, row.params), row.want);
  }
}

// The guards catch exactly the hardware and system faults; a C++ throw and other software exceptions
// pass through to their own handlers.
TEST(ExcIsFault, TellsFaultsFromSoftwareExceptions) {
  struct Row {
    DWORD code;
    bool fault;
  } rows[] = {
      {0xC0000005, true},  {0xC0000094, true},  {0xC000008E, true},  {0xC00002B4, true},
      {0xC00002B5, true},  {0xC00000FD, true},  {0x80000003, true},  {0xC0000096, true},
      {0xE06D7363, false}, {0x00000000, false}, {0xC0000017, false}, {0x40010005, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.code);
    EXPECT_EQ(exc_IsFault(row.code), row.fault);
  }
}

TEST(ExcDescribe, RefusesNullArguments) {
  EXCEPTION_RECORD r = {};
  wchar_t text[256];
  EXPECT_EQ(exc_Describe(nullptr, text), 0);
  EXPECT_EQ(exc_Describe(&r, nullptr), 0);
}

TEST(ExcCopyRecord, KeepsEightyBytesAndClearsTheRest) {
  EXCEPTION_RECORD r;
  memset(&r, 0xAB, sizeof r);
  ExcRecordCopy copy;
  memset(&copy, 0x11, sizeof copy);
  exc_CopyRecord(&copy, &r);
  for (size_t i = 0; i < sizeof copy.bytes; ++i) ASSERT_EQ(copy.bytes[i], i < 80 ? 0xAB : 0x00) << "byte " << i;
  exc_CopyRecord(nullptr, &r);
  exc_CopyRecord(&copy, nullptr);
}

// ---- real faults under the guard ----

void WriteNull(void*) {
  volatile int* p = nullptr;
  *p = 1;
}

void DivideIntegerByZero(void* ctx) {
  volatile int zero = 0;
  *static_cast<int*>(ctx) = 10 / zero;
}

void DivideFloatByZeroUnmasked(void* ctx) {
  _clearfp();
  _controlfp(_MCW_EM & ~_EM_ZERODIVIDE, _MCW_EM);
  volatile double zero = 0.0;
  *static_cast<double*>(ctx) = 1.0 / zero;
}

volatile bool g_keepGoing = true;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(depth);
  return g_keepGoing ? Recurse(depth + 1) + pad[0] : 0;
}

void OverflowStack(void* ctx) { *static_cast<int*>(ctx) = Recurse(0); }

void ThrowAndCatch(void* ctx) {
  try {
    throw 42;
  } catch (int v) {
    *static_cast<int*>(ctx) = v;
  }
}

TEST(ExcGuard, CatchesANullWrite) {
  ExcRecordCopy copy = {};
  EXPECT_EQ(exc_Guard(WriteNull, nullptr, &copy), 0);
  EXPECT_EQ(copy.record.ExceptionCode, 0xC0000005u);
  wchar_t text[256];
  exc_Describe(&copy.record, text);
  EXPECT_STREQ(text, L"Access Violation Writing at 0x00000000");
}

TEST(ExcGuard, CatchesAnIntegerDivisionByZero) {
  int out = 0;
  ExcRecordCopy copy = {};
  EXPECT_EQ(exc_Guard(DivideIntegerByZero, &out, &copy), 0);
  EXPECT_EQ(copy.record.ExceptionCode, 0xC0000094u);
}

TEST(ExcGuard, CatchesAnUnmaskedFloatingPointTrapAndMasksAgain) {
  double out = 0;
  ExcRecordCopy copy = {};
  EXPECT_EQ(exc_Guard(DivideFloatByZeroUnmasked, &out, &copy), 0);
  DWORD code = copy.record.ExceptionCode;
  EXPECT_TRUE(code == 0xC000008Eu || code == 0xC00002B5u) << std::hex << code;
  // Later floating-point work runs with every exception masked again.
  EXPECT_EQ(_controlfp(0, 0) & _MCW_EM, static_cast<unsigned>(_MCW_EM));
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / zero));
}

TEST(ExcGuard, CatchesStackOverflowMoreThanOnce) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    int out = 0;
    ExcRecordCopy copy = {};
    EXPECT_EQ(exc_Guard(OverflowStack, &out, &copy), 0);
    EXPECT_EQ(copy.record.ExceptionCode, 0xC00000FDu);
  }
}

TEST(ExcGuard, LetsSoftwareExceptionsBeCaughtByTheirOwnCode) {
  int out = 0;
  EXPECT_EQ(exc_Guard(ThrowAndCatch, &out, nullptr), 1);
  EXPECT_EQ(out, 42);
}

void InnerFaults(void* ctx) {
  ExcRecordCopy copy = {};
  *static_cast<int*>(ctx) = exc_Guard(WriteNull, nullptr, &copy) == 0 ? 1 : 2;
}

TEST(ExcGuard, NestedGuardsCatchAtTheInnerOne) {
  int inner = 0;
  EXPECT_EQ(exc_Guard(InnerFaults, &inner, nullptr), 1);
  EXPECT_EQ(inner, 1);
  // And the outer guard still works afterwards.
  EXPECT_EQ(exc_Guard(WriteNull, nullptr, nullptr), 0);
}

// ---- a fault inside a window procedure, as the message loop meets it ----

constexpr UINT kFaultCommand = 0x7F01;
constexpr UINT kPingCommand = 0x7F02;
int g_pings = 0;

LRESULT CALLBACK FaultyProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == kFaultCommand) WriteNull(nullptr);
  if (msg == WM_COMMAND && LOWORD(wp) == kPingCommand) ++g_pings;
  return DefWindowProcW(wnd, msg, wp, lp);
}

void Dispatch(void* msg) {
  TranslateMessage(static_cast<MSG*>(msg));
  DispatchMessageW(static_cast<MSG*>(msg));
}

TEST(ExcGuard, AFaultingWindowProcedureLeavesTheLoopRunning) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = FaultyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ExcGuardTestWindow";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND wnd = CreateWindowW(L"ExcGuardTestWindow", L"fault", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  PostMessageW(wnd, WM_COMMAND, kFaultCommand, 0);
  PostMessageW(wnd, WM_COMMAND, kPingCommand, 0);
  PostMessageW(wnd, WM_COMMAND, kFaultCommand, 0);
  PostMessageW(wnd, WM_COMMAND, kPingCommand, 0);
  int faults = 0;
  MSG msg;
  g_pings = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ExcRecordCopy copy = {};
    if (!exc_Guard(Dispatch, &msg, &copy)) {
      ++faults;
      EXPECT_EQ(copy.record.ExceptionCode, 0xC0000005u);
    }
  }
  EXPECT_EQ(faults, 2);
  EXPECT_EQ(g_pings, 2);
  // The window still answers sent messages.
  SendMessageW(wnd, WM_COMMAND, kPingCommand, 0);
  EXPECT_EQ(g_pings, 3);
  DestroyWindow(wnd);
}

}  // namespace
