// Prints its own stack through the sanitizer runtime. scripts/test.sh runs it before the tests
// and looks for this function's name: the suppressions match symbolized frames only.

#include <sanitizer/common_interface_defs.h>

extern "C" __attribute__((noinline)) void velkaron_symbolizer_probe()
{
    __sanitizer_print_stack_trace();
}

int main()
{
    velkaron_symbolizer_probe();
    return 0;
}
