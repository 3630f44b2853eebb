// The sanitizers' defaults for every program of a sanitized build; what
// ASAN_OPTIONS names still overrides them.
//
// The leak checker keeps no list of the blocks that dynamically loaded
// libraries hold per thread (intercept_tls_get_addr=0). The GL driver's code
// generator (libLLVM) holds such blocks, and the checker finds a listed
// block's bounds by a guess on its address: a block the allocator happens to
// place 16 bytes past a page boundary is read as carrying the header an old
// C library put there, which gives a range starting near address zero, and
// the checker's tracer crashes scanning it ("Tracer caught signal 11").
// Unlisted, the blocks are still scanned: the C library allocates them with
// malloc and keeps them in each thread's vector of blocks, which the thread's
// own storage points to.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
