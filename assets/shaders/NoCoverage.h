#pragma once
// clang 14 cannot emit a coroutine instrumented for fuzzing coverage together with the address
// and undefined-behaviour checks ("Cannot represent a difference across sections"); the fuzz
// build leaves coverage out of the warm-up routines, which no reader calls.
#if defined(__clang__)
#define MORVANE_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define MORVANE_NO_COVERAGE
#endif
