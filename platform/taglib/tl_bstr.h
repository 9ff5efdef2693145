#pragma once
// The length-prefixed wide string that crosses the tag library's C interface. The side
// that allocates hands it over and the receiver frees it, so both must use these calls:
// a 32-bit byte count sits just before the characters, and two zero bytes follow them.
// A null BSTR is a valid empty string.
#include <cstdint>

using BSTR = char16_t *;

extern "C" {
// A copy of the zero-terminated text (null for null).
BSTR SysAllocString(const char16_t *S);
// A copy of ALen UTF-16 units of S; with S null the characters are left zero.
BSTR SysAllocStringLen(const char16_t *S, uint32_t ALen);
// A string holding ABytes raw bytes (a picture travels this way); with S null they are zero.
BSTR SysAllocStringByteLen(const char *S, uint32_t ABytes);
void SysFreeString(BSTR S);
// Length in UTF-16 units (bytes / 2, rounded down); 0 for null.
uint32_t SysStringLen(BSTR S);
// Length in bytes; 0 for null.
uint32_t SysStringByteLen(BSTR S);
}
