#include "r_jump.h"

#include <csetjmp>

namespace calvorn {
namespace {

struct Guarded {
  void (*fn)(void*);
  void* data;
  std::jmp_buf* back;
};

SEXP run_guarded(void* guarded) {
  const Guarded& g = *static_cast<Guarded*>(guarded);
  g.fn(g.data);
  return R_NilValue;
}

// R calls this once its context is closed, with jump true when it intercepted
// one. Returning would let R_UnwindProtect send the jump on at once, across
// our frames; jumping back to call_into_r() instead crosses only
// R_UnwindProtect's own frame, which has finished its work.
void after_r(void* guarded, Rboolean jump) {
  if (jump) std::longjmp(*static_cast<Guarded*>(guarded)->back, 1);
}

void check_interrupt(void*) { R_CheckUserInterrupt(); }

}  // namespace

bool call_into_r(PendingJump* jump, void (*fn)(void*), void* data) {
  std::jmp_buf back;
  Guarded guarded{fn, data, &back};
  // The token is made before the setjmp and never changed after it, so it
  // keeps its value on the way back.
  SEXP const token = Rf_protect(R_MakeUnwindCont());
  if (setjmp(back) != 0) {
    // R has restored its protection stack to where R_UnwindProtect began,
    // with the token on top.
    Rf_unprotect(1);  // the token, before the jump is sent on
    jump->token = token;
    return false;
  }
  R_UnwindProtect(run_guarded, &guarded, after_r, &guarded, token);
  Rf_unprotect(1);  // token
  return true;
}

bool no_interrupt(PendingJump* jump) {
  return call_into_r(jump, check_interrupt, nullptr);
}

bool stop_requested(void* jump) { return !no_interrupt(static_cast<PendingJump*>(jump)); }

void resume_jump(const PendingJump& jump) {
  if (jump.token != nullptr) R_ContinueUnwind(jump.token);
}

}  // namespace calvorn
