#pragma once
// Where lmx-update writes: results to `out`, failures and warnings to `err`.
#include <cstdio>

struct Console {
    std::FILE* out;
    std::FILE* err;
    bool outIsTerminal;  // draws the progress bar in place
};
