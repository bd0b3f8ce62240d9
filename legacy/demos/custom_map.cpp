#include "custom_map.h"

#include "app_log.h"
#include "nyx5_demo.h"
#include "texture.h"

void ReloadCustomMap(cTexture *&texture, const char *path, unsigned char &request, const char *label,
                     bool fur, bool sizeRule, CustomMapUpload upload, void *context) {
  __atomic_store_n(&request, 0, __ATOMIC_RELAXED);
  cTexture *loaded = new cTexture();
  if (!LoadTextureFromPath(loaded, path)) {
    delete loaded;
    return;
  }
  const char *kind = fur ? "fur" : "bkg";
  bool sizeOk = true;
  if (sizeRule && (loaded->width < 256 || loaded->width > 1024)) {
    WriteLog(&g_appLog, "Custom %s texture size must be in the range [256px to 1024px] for the width and height. Loading failed.", kind);
    sizeOk = false;
  }
  if (sizeRule && (loaded->height < 256 || loaded->height > 1024)) {
    WriteLog(&g_appLog, "Custom %s texture size must be in the range [256px to 1024px] for the width and height. Loading failed.", kind);
    sizeOk = false;
  }
  if (!sizeOk || !upload(*loaded, context)) {
    if (sizeOk)
      WriteLog(&g_appLog, "%s - Unable to load %s image [%s]", label, fur ? "fur color" : "bkg", path);
    loaded->release();
    delete loaded;
    return;
  }
  DeleteTexture(texture);
  texture = loaded;
}
