// Preloaded into the sanitized test run only (scripts/test.sh --sanitize).
//
// Libraries loaded at run time are unloaded before LeakSanitizer looks at the
// heap at exit: Mesa's driver (swrast_dri.so) is, by the GL library's own
// clean-up. Blocks that such a library still points to from its globals then
// look leaked, and their call stacks lead into memory that belongs to no module
// any more, so they can neither be told apart from ours nor be suppressed by the
// library's name. Keeping every library resident until the process ends keeps
// those globals, and the stacks, where the leak check can see them. Unloading
// frees nothing that the library allocated, so no real leak is hidden.
extern "C" int dlclose(void *)
{
    return 0;
}
