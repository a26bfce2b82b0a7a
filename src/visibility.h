// What the shared library shows to the dynamic loader. R finds the entry
// points by name, so they (and inner_select, which sits beside them) are
// exported explicitly; the kernels are shared between our own files only and
// are kept out of the dynamic symbol table, where no other library can bind
// to them or be confused by them.
//
// That is an ELF matter. A Windows DLL (PE/COFF) has no symbol visibility:
// R's build for Windows exports the functions that the .def file it writes
// lists, and gcc there warns on every visibility attribute, so there both
// marks are empty.
#ifndef CALVORN_VISIBILITY_H
#define CALVORN_VISIBILITY_H

#if defined(__GNUC__) && !defined(_WIN32) && !defined(__CYGWIN__)
#define CALVORN_EXPORT __attribute__((visibility("default")))
#define CALVORN_INTERNAL __attribute__((visibility("hidden")))
#else
#define CALVORN_EXPORT
#define CALVORN_INTERNAL
#endif

#endif
