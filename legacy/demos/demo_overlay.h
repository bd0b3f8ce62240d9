// The 2D overlays of the fur demos, drawn after the scene and the post pass
// in this order: the three logos, the benchmark progress bar, the GPU load
// and temperature gauges, the GPU logos, the temperature graphs, the gauge
// labels, the GPU list and the text HUD. One module for every API: what is
// drawn where is decided here, how a quad or a text reaches the screen is
// the API's OverlayPainter.
//
// Placement: quads are the unit quad stretched over a viewport given in
// window pixels from the lower left (x, y, width, height); texts are placed
// in pixels from the top-left of the current font viewport.
#pragma once

class cNyx5Demo;
class cTexture;

enum class OverlayBlend {
  Alpha,     // source alpha, one minus source alpha
  Additive,  // one, one
  Glow,      // source colour, one
};

class OverlayPainter {
public:
  virtual ~OverlayPainter() = default;
  // A textured quad (texture not null) or a flat quad of `color` over the
  // viewport, depth test and writes off, blending on; the depth state is
  // restored afterwards. `secondQuad` draws with quadMesh2.
  virtual void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
                    OverlayBlend blend, bool secondQuad) = 0;
  // Texture units 0 and 1 unbound.
  virtual void unbindTextures() = 0;
  // Scissor test on at the rectangle, or off.
  virtual void scissor(bool on, int x, int y, int width, int height) = 0;
  // Multisampling on or off (only called when samples were requested).
  virtual void multisample(bool on) = 0;
  // The viewport of the whole window.
  virtual void fullViewport() = 0;
  // Viewport of font 0 or 1 (its texts are placed inside it).
  virtual void fontViewport(int font, int x, int y, int width, int height) = 0;
  virtual void text(int font, int x, int y, const float color[4], const char *text) = 0;
};

// Steps of the frame after the scene, for a client area w x h and the frame
// time dt (seconds): logos, progress bar, temperature sampling, indicators
// and HUD. `msaaRequested` is the launcher's sample request (above 1: the
// overlays are drawn without multisampling).
void DrawFurOverlays(cNyx5Demo &demo, OverlayPainter &painter, float dt, int msaaRequested);
