// The images VexaEmberon carries in its resources (RCDATA, JPEG files):
// the fur scene's default background and fur colour, the product logo,
// three badges, Zelbench's flag-pole, particle and film-noise images, and
// the fractal flame's palette (its sprite is the particle image). Resource
// ids are shared with the resource script.
#pragma once

#define IDR_IMAGE_BACKGROUND 3001      // 1024 x 1024
#define IDR_IMAGE_FUR 3002             // 512 x 512
#define IDR_IMAGE_PRODUCT_LOGO 3003    // 512 x 128
#define IDR_IMAGE_OPENGL_LOGO 3004     // 256 x 128
#define IDR_IMAGE_GPU_LOGO 3005        // 128 x 128
#define IDR_IMAGE_DIRECT3D_LOGO 3006   // 128 x 128
#define IDR_IMAGE_FLAG_SUPPORT 3007    // 256 x 256
#define IDR_IMAGE_PARTICLE 3008        // 64 x 64
#define IDR_IMAGE_FILM_NOISE 3009      // 512 x 512
#define IDR_IMAGE_FLAME_PALETTE 3010   // 256 x 8

#ifndef RC_INVOKED
class cTexture;

// The bytes of a built-in image in the program's module; false when the
// resource is missing.
bool GetBuiltInImage(int resourceId, const unsigned char **data, int *size);
// Decodes a built-in image into texture (RGB, bottom row first); false when
// the resource is missing or does not decode.
bool LoadBuiltInImage(int resourceId, cTexture *texture);
#endif
