#pragma once
// printf-style formatting into a std::string, for messages whose pieces
// move around between languages.
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
