// Fault reporter: descriptions of structured exceptions and the repair of the processor state.
#include "negora/toolkit/exc.h"

#include <float.h>
#include <malloc.h>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kDescriptionChars = 256;

struct CodeText {
  DWORD code;
  const wchar_t* text;
};

const CodeText kTexts[] = {
    {EXCEPTION_DATATYPE_MISALIGNMENT, L"Datatype Misaligned"},
    {EXCEPTION_BREAKPOINT, L"Breakpoint"},
    {EXCEPTION_SINGLE_STEP, L"Trace Single Step"},
    {EXCEPTION_IN_PAGE_ERROR, L"In-page Error"},
    {EXCEPTION_INVALID_HANDLE, L"Invalid Handle"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, L"Illegal Instruction"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, L"Noncontinuable Exception"},
    {EXCEPTION_INVALID_DISPOSITION, L"Invalid Disposition"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, L"Array Bounds Exceeded"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, L"Denormal Floating-point Operand"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, L"Floating-point Divide By Zero"},
    {EXCEPTION_FLT_INEXACT_RESULT, L"Floating-point Inexact Result"},
    {EXCEPTION_FLT_INVALID_OPERATION, L"Floating-point Invalid Operation"},
    {EXCEPTION_FLT_OVERFLOW, L"Floating-point Overflow"},
    {EXCEPTION_FLT_STACK_CHECK, L"Floating-point Stack Overflow or Underflow"},
    {EXCEPTION_FLT_UNDERFLOW, L"Floating-point Underflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, L"Integer Divide By Zero"},
    {EXCEPTION_INT_OVERFLOW, L"Integer Overflow"},
    {EXCEPTION_PRIV_INSTRUCTION, L"Priviledged Instruction"},
    {EXCEPTION_STACK_OVERFLOW, L"Stack Overflow"},
};

// On 64-bit Windows, traps of the SSE unit arrive as "multiple faults/traps" rather than the single
// floating-point codes; they leave the same state behind and get the same repair.
bool is_floating_point_code(DWORD code) {
  return (code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW) ||
         code == STATUS_FLOAT_MULTIPLE_FAULTS || code == STATUS_FLOAT_MULTIPLE_TRAPS;
}

}  // namespace

bool exc_IsFault(DWORD code) {
  if (code == EXCEPTION_ACCESS_VIOLATION || is_floating_point_code(code)) return true;
  for (const CodeText& t : kTexts) {
    if (t.code == code) return true;
  }
  return false;
}

void exc_CopyRecord(ExcRecordCopy* copy, const EXCEPTION_RECORD* record) {
  if (!copy || !record) return;
  static_assert(sizeof(EXCEPTION_RECORD) >= kExcRecordBytes, "the record is at least 80 bytes");
  std::memset(copy->bytes, 0, sizeof copy->bytes);
  std::memcpy(copy->bytes, record, kExcRecordBytes);
}

int exc_Recover(const EXCEPTION_RECORD* record) {
  if (!record) return 1;
  DWORD code = record->ExceptionCode;
  if (is_floating_point_code(code)) {
    _clearfp();
#if defined(_M_IX86) || defined(__i386__)
    _controlfp(_CW_DEFAULT, _MCW_EM | _MCW_RC | _MCW_PC);
#else
    // The SSE unit has no precision control.
    _controlfp(_CW_DEFAULT, _MCW_EM | _MCW_RC);
#endif
  } else if (code == EXCEPTION_STACK_OVERFLOW) {
    if (!_resetstkoflw()) return 0;
  }
  return 1;
}

int exc_Describe(const EXCEPTION_RECORD* record, wchar_t* buffer) {
  if (!record || !buffer) return 0;
  DWORD code = record->ExceptionCode;
  if (code == EXCEPTION_ACCESS_VIOLATION) {
    // The address is shown in full on 64-bit builds so that it is never cut to a wrong value.
    ULONG_PTR kind = record->NumberParameters > 0 ? record->ExceptionInformation[0] : 0;
    ULONG_PTR where = record->NumberParameters > 1 ? record->ExceptionInformation[1] : 0;
    _snwprintf(buffer, kDescriptionChars, L"Access Violation %ls at 0x%08I64X", kind ? L"Writing" : L"Reading",
               static_cast<unsigned long long>(where));
    buffer[kDescriptionChars - 1] = 0;
    return 1;
  }
  for (const CodeText& t : kTexts) {
    if (t.code == code) {
      lstrcpynW(buffer, t.text, kDescriptionChars);
      return 1;
    }
  }
  _snwprintf(buffer, kDescriptionChars, L"Unknown Exception (0x%08X)", static_cast<unsigned>(code));
  buffer[kDescriptionChars - 1] = 0;
  return 1;
}
