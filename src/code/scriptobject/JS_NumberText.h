// The text of a number by the script language's rule: the shortest digits
// that read back to the same double (or a given count of significant
// digits), laid out in fixed or exponent form.
#pragma once
#include <cstddef>

// Writes the number's text into buffer; precision 0 (or below) asks for the
// shortest digits, p > 0 for p significant digits. Gives the address of the
// terminating NUL, or null when the buffer (size bytes) is too small.
char* JS_NumberToText(char* buffer, const double* value, int precision, size_t size);
// Lays out the value 0.d1..dk x 10^n of the digits [digits, end): exponent
// form when n < -5 or n > k + 20, else fixed. Null when it does not fit.
char* JS_FormatDigits(char* buffer, const char* digits, const char* end, int n, bool negative, size_t size);
