// The portable mark: a custom resource that the portable wizard adds to the programs it copies.
#include "shared/portable.h"

const wchar_t kPortableMarkType[] = L"TESSARO";
const wchar_t kPortableMarkName[] = L"PORTABLE";

bool portable_HasMark(HMODULE module) { return FindResourceW(module, kPortableMarkName, kPortableMarkType) != nullptr; }
