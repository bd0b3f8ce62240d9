#include "adapter_mac.h"

#include "submit_record.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

void FormatAdapterMac(const unsigned char *address, unsigned length, char (&out)[kAdapterMacSize]) {
  std::strcpy(out, kNoAdapterMac);
  if (length > 6)
    length = 6;
  for (unsigned i = 0; i < length; ++i)
    std::snprintf(out + 3 * i, 3, "%.2X", address[i]);
  // snprintf ended each pair with a terminator: put the joins back.
  for (unsigned i = 0; i + 1 < 6; ++i)
    out[3 * i + 2] = '-';
  out[kAdapterMacSize - 1] = '\0';
}

int GetFirstAdapterMac(char (&out)[kAdapterMacSize]) {
  std::strcpy(out, kNoAdapterMac);
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
    return 1;
  // The list may grow between the two calls: read it into what the first
  // call asked for and give up (2) if that no longer fits.
  std::vector<unsigned char> buffer(size);
  IP_ADAPTER_INFO *list = reinterpret_cast<IP_ADAPTER_INFO *>(buffer.data());
  if (GetAdaptersInfo(list, &size) != NO_ERROR)
    return 2;
  FormatAdapterMac(list->Address, list->AddressLength, out);
  return 0;
}
