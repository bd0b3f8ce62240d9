// Logos, badges, backgrounds and flags: the project's own neutral art.
//
// The emblem is an ember (a flame drop) beside the word "VEXA"; nothing here
// copies or imitates a real trademark. Images that a program turns into
// alpha by luminance (the vendor logos) are drawn bright on black.
#pragma once

#include <string>

#include "image.h"

namespace assetgen {

struct Fonts {
  Font bold;     // headings and logos
  Font regular;  // small print
};

// Named picture of the given size. Names:
//   "logo_vexa_wide"     emblem and "VEXA" on black (vendor logo, 4:1)
//   "logo_vexa_stacked"  emblem above "VEXA EMBERON" on black
//   "logo_vexa_badge"    emblem in a ring on black
//   "logo_product"       emblem and "VEXA EMBERON" wordmark on black
//   "badge_api_gl"       "GL" API badge; "badge_api_d3d" "D3D" API badge
//   "badge_gpu"          a chip with "GPU"
//   "bg_burnin", "bg_red", "bg_blue", "bg_nebula", "bg_nebula_warm",
//   "bg_graphite", "bg_green_rays"   backgrounds
//   "title_aurora"       a night sky with aurora and the product name
//   "flag_vexa", "flag_emberon"      cloth flags
//   "particle"           soft round sprite
//   "calibration", "sunset", "rings" plain test pictures
// Returns false for an unknown name.
bool BuildArt(const std::string& name, int width, int height, const Fonts& fonts, Image* out);

}  // namespace assetgen
