// Built and run by scripts/sanitize with the suite's own flags before the suite: each mode does
// one thing the sanitizers must report, so that a run without findings means the checks were on.
//   canary heap       reads a heap block after it was freed (AddressSanitizer)
//   canary overflow   overflows a signed integer (UndefinedBehaviorSanitizer)
#include <climits>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::strcmp(argv[1], "heap") == 0) {
        int* block = new int[4]{1, 2, 3, 4};
        delete[] block;
        volatile int read = block[argc];
        return read == 3 ? 0 : 1;
    }
    if (std::strcmp(argv[1], "overflow") == 0) {
        volatile int big = INT_MAX;
        int sum = big + argc;
        std::printf("%d\n", sum);
        return 0;
    }
    return 2;
}
