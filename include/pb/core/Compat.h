// What the standard libraries the runtime builds with do not all have yet, bridged in one
// place. The desktop's library has everything, and these names are its own; the web's
// (libc++ 13) keeps coroutines under std::experimental and writes no floating-point to_chars.
#pragma once

#include <charconv>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#endif

namespace pb::compat {

#if __has_include(<coroutine>)
using std::coroutine_handle;
using std::suspend_always;
#else
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
#endif

// std::to_chars(first, last, value, std::chars_format::fixed): the shortest text in fixed
// notation that reads back as `value`; "inf", "-inf", "nan" like the standard's.
std::to_chars_result toCharsFixed(char* first, char* last, double value);
std::to_chars_result toCharsFixed(char* first, char* last, float value);

// The same text, worked out from the C library's printf and strtod; what toCharsFixed writes
// where the standard library has no floating-point to_chars.
std::to_chars_result shortestFixed(char* first, char* last, double value);
std::to_chars_result shortestFixed(char* first, char* last, float value);

}  // namespace pb::compat
