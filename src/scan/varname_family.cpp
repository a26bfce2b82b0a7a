#include "varname_family.h"

#include <cstring>

#include "poll_counter.h"

namespace calvorn {
namespace {

// How far ahead the loop asks for a name's string. Each lives wherever R
// allocated it, so names in shuffled order miss the cache on every element;
// prefetching the string object 16 names ahead hides that miss: 1e6
// shuffled names took 24 ms instead of 77 (8 and 32 names ahead measured 34
// and 54 ms). The prefetch is a hint, so the object's address is all it
// takes; the line after it is asked for too, since a string's bytes may run
// on into it (medians 21-28 ms instead of 30-33). Calling R_CHAR that far
// ahead instead reads the object's header at once and stalls on it.
constexpr R_xlen_t fetch_ahead = 16;

}  // namespace

FamilyScan scan_family(SEXP names, R_xlen_t count, double* values, PendingJump* jump) {
  FamilyScan family{Verdict::empty_family, nullptr, 0, CE_NATIVE};
  if (count <= 0) return family;

  // The first name through STRING_ELT: a family that fails here costs one
  // element, and a deferred (ALTREP) vector is not expanded for it.
  const SEXP first = STRING_ELT(names, 0);
  const char* first_bytes = R_CHAR(first);
  const cetype_t encoding = Rf_getCharCE(first);
  const NameScan head = scan_name(first_bytes, static_cast<std::size_t>(LENGTH(first)));
  if (head.verdict != Verdict::fits) {
    family.verdict = head.verdict;
    return family;
  }
  // An ordinary vector holds its strings, so the first name's bytes stay
  // valid for the call. An ALTREP vector's Elt may make each string anew and
  // keep none: that string is then held by nothing, and the first
  // allocation in R (the poll's, another Elt's) may let the collector take
  // it back. So its stem is copied into memory R releases when the call
  // returns, which a jump out of the scan cannot lose either. R_alloc is
  // itself such an allocation (it may run a full collection), so the name is
  // protected until its bytes are copied.
  if (ALTREP(names)) {
    Rf_protect(first);
    char* copy = R_alloc(head.stem_length + 1, 1);
    std::memcpy(copy, first_bytes, head.stem_length);
    Rf_unprotect(1);  // first: its stem is copied
    copy[head.stem_length] = '\0';
    first_bytes = copy;
  }
  family.stem = first_bytes;
  family.stem_length = head.stem_length;
  family.encoding = encoding;
  values[0] = head.value;

  // The rest through the element pointers, read once, when R holds them as
  // an array (every ordinary character vector). The array and the strings
  // stay where they are for the call: R's collector never moves an object,
  // and `names` is protected, so even a poll (which allocates and may run a
  // handler) leaves them valid. DATAPTR_OR_NULL never makes an array: an
  // ALTREP vector without one is read element by element with STRING_ELT,
  // since asking it for an array could expand it whole, or raise an error
  // for a class that cannot give one.
  const SEXP* strings = static_cast<const SEXP*>(DATAPTR_OR_NULL(names));
  if (strings != nullptr) {
    for (R_xlen_t i = 1; i < count && i <= fetch_ahead; ++i) {
      __builtin_prefetch(strings[i]);
      __builtin_prefetch(reinterpret_cast<const char*>(strings[i]) + 64);
    }
  }
  // Work is counted as each name's bytes plus one, so a family of long names
  // polls as often as one of many short ones.
  PollCounter polls(work_between_polls);
  for (R_xlen_t i = 1; i < count; ++i) {
    if (strings != nullptr && i + fetch_ahead < count) {
      __builtin_prefetch(strings[i + fetch_ahead]);
      __builtin_prefetch(reinterpret_cast<const char*>(strings[i + fetch_ahead]) + 64);
    }
    const char* bytes = R_CHAR(strings != nullptr ? strings[i] : STRING_ELT(names, i));
    // the name's length, from the plain scan when it takes the name
    std::size_t length = scan_plain_member(bytes, family.stem, family.stem_length, &values[i]);
    if (length == 0) {
      length = std::strlen(bytes);
      const NameScan name =
          scan_family_member(bytes, length, family.stem, family.stem_length);
      if (name.verdict != Verdict::fits) {
        family.verdict = name.verdict;
        return family;
      }
      values[i] = name.value;
    }
    if (polls.due_after(static_cast<long long>(length) + 1) && i + 1 < count &&
        !no_interrupt(jump))
      return family;
  }
  family.verdict = Verdict::fits;
  return family;
}

}  // namespace calvorn
