// The shape of every test clock in the program: a millisecond tick count that may wrap around, as
// GetTickCount gives it. A module that times something takes one through module_SetClock; null
// gives it back the system's tick count.
#pragma once

#include <cstdint>

typedef uint32_t (*TickClock)();
