// The fur burn-in on OpenGL: cNyx5Demo_OpenGL_2 (API code 2, an OpenGL 2.0
// context and GLSL 1.20 with the fixed-function light and matrix state) and
// cNyx5Demo_OpenGL_3 (API code 3, a 3.3 context in the core or the
// compatibility profile, generic attributes and uniforms only).
//
// A frame draws, in order: the background picture, the furry object (an
// opaque lit base surface, then N translucent shells pushed out along the
// normals, each sampling one fur layer), the optional radial-blur post pass,
// then the overlays of fur_overlays.h (logos, progress bar, gauges, graphs,
// HUD). nyx5_demo_gl2.cpp and nyx5_demo_gl3.cpp hold the two classes,
// nyx5_demo_gl_common.cpp what they share.
#pragma once

#include "gl_overlay_painter.h"
#include "mesh.h"
#include "nyx5_demo.h"

struct GlslProgramText;
class NYX5_RenderWindow;
class cFont;
class cPolyline;

// An attribute name and the location to bind it to before a link.
struct AttribBinding {
  const char *name;
  int location;
};

// Locations of the fur programs' uniforms, read once when a program is
// built (-1: the program has no such uniform).
struct FurUniforms {
  int modelMatrix = -1, modelViewMatrix = -1, worldViewProjectionMatrix = -1;
  int uvScale = -1, elapsedTime = -1, furLength = -1, layer = -1;
};
FurUniforms ReadFurUniforms(cGpuShader *program);
// Sets a uniform of the bound program by its location; nothing for -1.
void SetUniform1f(int location, float value);
void SetUniformMatrix4(int location, const float *values);

// What both OpenGL classes share: the profile-free steps of init and
// terminate, the frame around the furry object (custom map reloads,
// background, radial-blur pass, overlays, present) and the small
// operations. A subclass makes its context and programs and draws the
// furry object and the screen quads its way.
class cNyx5Demo_OpenGL : public cNyx5Demo {
public:
  // `initLabel` is the API label until the context is known ("OpenGL 2");
  // `mapLabel` names the demo in the custom-map log lines ("GL2", "GL3").
  cNyx5Demo_OpenGL(int apiCode, const char *initLabel, const char *mapLabel);

  // The base part, then the subclass's context, programs and state, then
  // the scene's textures; a failed step is reported by its own box and
  // ends init with false (the caller's terminate cleans up).
  bool init(HWND window, int width, int height) override;
  void terminate() override;
  void clearFrame() override;
  void frame(float dt) override;
  bool uploadFurLayers() override;
  bool releaseFurLayers() override;
  void swapBuffers() override;
  void drawLineStrip(int count) override;
  void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float width,
                int stippleFactor, unsigned short stipplePattern) override;
  void drawGraphText(int x, int y, const char *text) override;

  cMeshDrawSettings drawSettings;
  bool coreProfile;  // a core-profile context (OpenGL 3 only)
  FurUniforms furShellUniforms, baseMeshUniforms;
  int blurElapsedTimeLocation;

protected:
  // Init steps of a subclass, in this order; false after the error box.
  // Creates the render window's context, checks its version and logs it.
  virtual bool createContext(HWND window, int width, int height) = 0;
  // Builds the programs (with setUpPostFx) and reads their locations.
  virtual bool buildPrograms(int width, int height) = 0;
  // Fixed state of the scene once everything exists.
  virtual void setInitialState() = 0;

  // With post-processing on: the colour target and the radial-blur program
  // with its constant uniforms; without either, the run goes on without
  // the pass. Sets postFxActive.
  void setUpPostFx(int width, int height, const GlslProgramText &blurText, const AttribBinding *bindings);
  // Binds the shell program, sets its samplers (colour map on unit 0, fur
  // layer on unit 1) and texture scale, and reads its uniform locations.
  void setUpShellProgram();
  // Uploads the background, fur, fur-layer and logo textures and makes the
  // fonts; false after the error box of a texture that failed.
  bool createSceneTextures();
  // The furry object's model matrix for this frame (and modelView).
  void placeFurryObject();
  // Depth and blend state of the opaque base surface.
  void setBaseSurfaceState();
  // Shell `shell` of `shells`: its length and layer uniforms, and its fur
  // layer on unit 1 when it differs from `bound` (the texture bound last).
  void setUpShell(int shell, int shells, int layers, GLuint &bound);

  // Called first in each frame on the current context.
  virtual void beginFrame(int msaaSamples);
  // Draws quadMesh over the viewport with `program` and its texture on
  // unit 0; `blur` says which program it is.
  virtual void drawScreenQuad(cGpuShader *program, bool blur) = 0;
  virtual void drawFurryObject() = 0;

private:
  // One full-window textured pass through `program` with depth, culling
  // and blending off, then the state back for the scene.
  void drawTexturedPass(GLuint texture, cGpuShader *program, bool blur);
  const char *initLabel;
  const char *mapLabel;
};

class cNyx5Demo_OpenGL_2 : public cNyx5Demo_OpenGL {
public:
  cNyx5Demo_OpenGL_2();
  ~cNyx5Demo_OpenGL_2() override;

  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;

private:
  bool createContext(HWND window, int width, int height) override;
  bool buildPrograms(int width, int height) override;
  void setInitialState() override;
  void beginFrame(int msaaSamples) override;
  void drawScreenQuad(cGpuShader *program, bool blur) override;
  void drawFurryObject() override;
};

class cNyx5Demo_OpenGL_3 : public cNyx5Demo_OpenGL {
public:
  cNyx5Demo_OpenGL_3();
  ~cNyx5Demo_OpenGL_3() override;

  // Saves by hand what it changes (no attribute or matrix stacks in a core
  // context) and restores it in end2D.
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;

  // Generic attribute locations, -1 until known.
  int furPositionLocation, furNormalLocation, furUVLocation;
  int baseMeshPositionLocation, baseMeshNormalLocation, baseMeshUVLocation;
  int quadPositionLocation, quadUVLocation;
  int blurPositionLocation, blurUVLocation;
  int colorPositionLocation;

private:
  bool createContext(HWND window, int width, int height) override;
  bool buildPrograms(int width, int height) override;
  void setInitialState() override;
  void drawScreenQuad(cGpuShader *program, bool blur) override;
  void drawFurryObject() override;
  struct Saved2D {
    bool depthTest, blend;
    int program, activeTexture;
    int texture0, texture1;
  } saved2D;
};

// ------------------------------------------------ shared by both classes

// Compiles and links a program; `bindings` (attribute name, location pairs,
// ending with a null name) are bound before the link. On a failure shows
// "Vertex shader creation failed: %s", "Pixel shader creation failed: %s" or
// "Shader program creation failed: %s" and returns null.
cGpuShader *BuildFurProgram(const GlslProgramText &text, const AttribBinding *bindings);

// What both classes do alike on the demo's context: clear the window to
// the dark-blue background and show it; upload or release the active fur
// layers (false when no layer set is active).
void ClearFrameOpenGL(cNyx5Demo &demo);
bool UploadFurLayersOpenGL();
bool ReleaseFurLayersOpenGL();

// The HUD matrix: maps the unit quad (0..1) onto the whole viewport.
Mat44 FurHudMatrix();

// Picks up a custom fur or background map chosen during the run: loads
// `path`, refuses sizes outside 256..1024 (one log line per failing
// dimension), uploads it and only then frees the previous texture. `label`
// is "GL2" or "GL3", `what` "fur color" or "bkg". Clears the request byte.
void ReloadCustomMap(cTexture *&texture, const char *path, unsigned char &request,
                     const char *label, bool fur);

// Fonts 0 and 1 (Arial 12) on the render window's device context with the
// viewport of the client area.
void CreateFurFonts(cNyx5Demo &demo);

// The fur demo's programs, unit quads, fonts and client size for the
// overlay painter (gl_overlay_painter.h).
GLOverlayResources FurOverlayResources(const cNyx5Demo &demo);
