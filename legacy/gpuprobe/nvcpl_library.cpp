/*
 * Prepares the display-information buffer for the driver call and afterwards extracts its text,
 * copying nothing until the whole run has been checked.
 */
#include "nvcpl_library.h"

#include <cstring>

void NvCplInitDisplayInfo(NvCplDisplayInfo *info) {
  std::memset(info->bytes, 0, sizeof info->bytes);
  const uint32_t size = kNvCplDisplayInfoSize;
  std::memcpy(info->bytes, &size, sizeof size);
}

bool NvCplDriverText(const NvCplDisplayInfo &info, char *out, size_t size) {
  if (!out || size == 0)
    return false;
  out[0] = '\0';
  const uint8_t *field = info.bytes + kNvCplDriverTextOffset;
  size_t length = 0;
  while (length < kNvCplDriverTextBytes && field[length] != 0) {
    if (field[length] < 0x20 || field[length] > 0x7E)
      return false;
    ++length;
  }
  // A length equal to the field size means no terminator was found; length >= size leaves no room
  // for the NUL.
  if (length == 0 || length == kNvCplDriverTextBytes || length >= size)
    return false;
  std::memcpy(out, field, length);
  out[length] = '\0';
  return true;
}
