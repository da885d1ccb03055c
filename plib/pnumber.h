#ifndef plib_pnumber_h_included
#define plib_pnumber_h_included

#include <cstdint>

// Number texts: decimal without leading zeros ("-" before negatives, "0" for zero) and upper-case
// hexadecimal without prefix or leading zeros. Each writes into buf and returns it; buf must hold
// the text and its NUL (21 bytes cover every form).
char* p_itoa(int32_t n, char* buf);
char* p_utoa(uint32_t n, char* buf);
char* p_i64toa(int64_t n, char* buf);
char* p_u64toa(uint64_t n, char* buf);
char* p_utohex(uint32_t n, char* buf);
char* p_u64tohex(uint64_t n, char* buf);

// Text to number: leading white space, then digits up to the first other character. 0 for a null
// text; no error or overflow reporting (the value wraps). p_atoi takes an optional "-" but not "+";
// p_atou takes no sign; p_atox takes no "0x" prefix.
int32_t p_atoi(const char* text);
// p_atoi's 64-bit sibling: the same reading, the whole accumulated value.
int64_t p_atoi64(const char* text);
uint32_t p_atou(const char* text);
uint32_t p_atox(const char* text);
// The value of a hexadecimal digit (0-9, A-F, a-f); -1 for any other character.
int p_hexDigit(char c);

#endif
