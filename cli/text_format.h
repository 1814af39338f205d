#pragma once
// printf-style formatting into a std::string, for messages whose pieces
// move around between languages.
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` followed by spaces up to `width` columns of a terminal, where
// East Asian characters take two.
std::string PadToWidth(const std::string& text, std::size_t width);

// The columns a UTF-8 text takes on a terminal.
std::size_t DisplayWidth(const std::string& text);
