// Calling back into R from under C++ frames.
//
// R leaves a call by longjmp: an interrupt, an error, a time limit. Such a
// jump would pass over every frame between the call into R and the R
// interpreter, and over whatever they hold (the symmetric sum's heap row, the
// entry point's counted release). So every call back into R made while our
// frames are live goes through call_into_r(): R_UnwindProtect stops a jump
// where it starts, the jump is recorded here, our code unwinds by returning,
// and the entry point, once it has released what it holds, sends the jump on
// with resume_jump(). The interrupt then ends the call as it ends R's own
// loops: the condition is signalled, handlers and on.exit() run, and no value
// is returned.
#ifndef CALVORN_R_JUMP_H
#define CALVORN_R_JUMP_H

#include <Rinternals.h>

#include "visibility.h"

namespace calvorn {

// A jump out of R that was stopped and waits to be sent on. `token` is the
// continuation R_UnwindProtect filled; nullptr when R returned normally.
struct PendingJump {
  SEXP token;
};

// Runs fn(data) in R. True when it returned; false when R left it by a jump,
// which is then recorded in *jump. Nothing may allocate R memory between a
// false return and resume_jump(): the token is no longer protected then.
CALVORN_INTERNAL bool call_into_r(PendingJump* jump, void (*fn)(void* data), void* data);

// R_CheckUserInterrupt() through call_into_r(): true to go on, false when the
// user interrupted (or a time limit ran out) and the work must stop.
CALVORN_INTERNAL bool no_interrupt(PendingJump* jump);

// The same, shaped as the poll the R-free kernels take (context: a
// PendingJump*): true when the work must stop.
CALVORN_INTERNAL bool stop_requested(void* jump);

// Sends a recorded jump on (it does not return then); returns at once when
// there is none. Called by an entry point after its last Rf_unprotect.
CALVORN_INTERNAL void resume_jump(const PendingJump& jump);

// How much work a routine does between two polls: table entries, elements or
// bytes of names: a few milliseconds, so the prompt comes back well within
// a fraction of a second of the key, while a poll (an R context and an
// allocation) costs far under a percent of the work between two (DESIGN.md). A call that ends
// before its first poll never makes one.
//
// CALVORN_NO_INTERRUPT_POLLS builds the library without polls, for the
// benchmark that measures what they cost; no package build defines it.
#if defined(CALVORN_NO_INTERRUPT_POLLS)
constexpr long long work_between_polls = 1LL << 62;
#else
constexpr long long work_between_polls = 1LL << 22;
#endif

}  // namespace calvorn

#endif
