/*
 * Finds an RCDATA resource of the running executable and hands out its bytes in place, or passes
 * them on to a texture for decoding.
 */
#include "builtin_images.h"

#include <windows.h>

#include "texture.h"

bool GetBuiltInImage(int resourceId, const unsigned char **data, int *size) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), MAKEINTRESOURCEA(10) /*RT_RCDATA*/);
  if (!info) return false;
  HGLOBAL handle = LoadResource(module, info);
  DWORD bytes = SizeofResource(module, info);
  // LockResource returns a pointer into the loaded module, so the caller must neither free nor
  // write these bytes.
  const void *p = handle ? LockResource(handle) : nullptr;
  if (!p || bytes == 0) return false;
  *data = static_cast<const unsigned char *>(p);
  *size = static_cast<int>(bytes);
  return true;
}

bool LoadBuiltInImage(int resourceId, cTexture *texture) {
  const unsigned char *data = nullptr;
  int size = 0;
  if (!texture || !GetBuiltInImage(resourceId, &data, &size)) return false;
  return texture->loadFromMemory(data, size);
}
