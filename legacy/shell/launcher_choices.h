// What the launcher's pages offer and how their texts turn into option
// values: the resolution list of the Settings page, the API and object
// combos of the GPU Burn-in page, the antialiasing names and which 3D tests
// the 3D Tests page lists. Plain values, no windows.
#pragma once

// The Settings page's resolution list, in order: "Custom", then three groups
// (16/10, 16/9, 4/3), each an empty line, a heading line and its sizes
// ("%dx%d"), 31 sizes in all.
constexpr int kResolutionLineCount = 38;
extern const char *const kResolutionLines[kResolutionLineCount];
constexpr int kCustomResolutionLine = 0;

// The line that shows `width` x `height`; kCustomResolutionLine when none does.
int ResolutionLineOf(int width, int height);

// The size a run gets from the list: the selected line read as "%dx%d", or,
// for "Custom", the two edits' texts read as decimal numbers. True with the
// size when both values are window sizes (1 to 16384 pixels); false for an
// empty or heading line, a 0, negative or unreadable value, and the caller
// then keeps the size it had.
bool ReadSizeChoice(const char *line, const char *customWidth, const char *customHeight, int *width,
                    int *height);

// The GPU Burn-in page's API combo, in order, and the entry `api3d` selects
// (3, 9, 10 and 11 their own, anything else "OpenGL 2").
constexpr int kBurnInApiCount = 5;
extern const char *const kBurnInApiTexts[kBurnInApiCount];
int BurnInApiLine(int api3d);
// The API code of a combo text: 2, 3, 9, 10 or 11; 2 for any other text.
int ApiCodeOfText(const char *text);

// The object combo, in order, and the entry `furry_object` selects (Box,
// Sphere and Torus their own, anything else "VEXA").
constexpr int kFurryObjectLineCount = 4;
extern const char *const kFurryObjectTexts[kFurryObjectLineCount];
int FurryObjectLine(int furryObject);
// The `furry_object` of a combo text ("HD6970" included); 1 (VEXA) for any
// other text.
int FurryObjectOfText(const char *text);

// The requested sample count of an antialiasing name: 2, 4 or 8 for
// "2X MSAA", "4X MSAA" and "8X MSAA", else 0.
int MsaaSamplesOfName(const char *name);

// Whether the 3D Tests page lists a test of API code `testApiCode` (4 for
// the OpenGL 4 tests) when the probe context has OpenGL `glMajor`.
bool IsTestListed(int testApiCode, int glMajor);

// The factor the launcher's skin is stretched by: 1 up to 96 DPI, the DPI
// over 96 above.
float LauncherScaleFactor(int dpi);
// The bar under the selected tab's label: the skin's ember colour, 3 pixels
// tall at the factor 1.
constexpr unsigned long kLauncherTabMarkColour = 0x001A50E8;  // RGB(232, 80, 26), a COLORREF
int LauncherTabMarkHeight(float factor);

// The launcher's text of the primary GPU (control 1052): name, PCI ids,
// memory size, driver and OpenGL version, one "\n\r- " line each. Always
// terminated within `size`.
struct ResultSystemFacts;
void BuildLauncherGpuFacts(const ResultSystemFacts &system, char *text, int size);
