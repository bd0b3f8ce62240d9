// The hardware address of the machine's first network adapter, as the score
// record carries it.
#pragma once

constexpr int kAdapterMacSize = 18;  // "XX-XX-XX-XX-XX-XX" and its terminator

// Writes the first adapter's address as two upper-case hexadecimal digits
// per byte joined by '-' (at most six bytes). Returns 0 on success, 1 when
// the adapter list cannot be sized (no adapter) and 2 when it cannot be
// read; `out` then holds "00-00-00-00-00-00".
int GetFirstAdapterMac(char (&out)[kAdapterMacSize]);

// The text of an address of `length` bytes (the first six at most).
void FormatAdapterMac(const unsigned char *address, unsigned length, char (&out)[kAdapterMacSize]);
