// The address sanitizer's settings for every fuzz target.
//
// Qt is built without frame pointers, so ASan's fast unwinder records a different, partly
// garbage stack for nearly every allocation made through it, and its stack store grows by
// gigabytes in a long run: two frames (the allocating function and its caller) stay exact.
// A quarantine of 32 MB instead of 256 keeps a long run's memory and page faults down (the
// readers allocate many small texts); a use after free within the last 32 MB is still found.
extern "C" const char *__asan_default_options() { return "malloc_context_size=2:quarantine_size_mb=32"; }
