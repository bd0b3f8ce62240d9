/*
 * Creates off-screen render targets in OpenGL contexts, clears them and reads pixels back, then
 * checks the defaults of a light and how it is switched off. A target is bound before it is
 * cleared or read and unbound afterwards, and creation itself must leave the default framebuffer
 * bound. The GL error flag is read after the steps, so an error raised earlier in a block shows up
 * there.
 */
#include "render_target.h"

#include <gtest/gtest.h>

#include <string>

#include "gl_test_support.h"
#include "light.h"

using namespace gltest;

namespace {

class RenderTargetProfiles : public ::testing::TestWithParam<bool> {};

// The three kinds of target, in a compatibility and a core context (which
// refuses the fixed-function texture parameters: no error may be left).
TEST_P(RenderTargetProfiles, ThreeKinds) {
  const bool core = GetParam();
  // Declared before the targets, which live in inner blocks, so they are destroyed while the
  // context still exists.
  GLContext gl(3, core);
  ASSERT_TRUE(gl.ok());
  {
    LogCapture log;
    cRenderTarget target;
    EXPECT_EQ(nullptr, target.getColorTexture(0));
    ASSERT_TRUE(target.createColorTargetOpenGL(32, 16));
    // 8CD5 is the hexadecimal value of GL_FRAMEBUFFER_COMPLETE.
    EXPECT_TRUE(log.contains("FBO status init: 8CD5")) << log.text();
    EXPECT_EQ(32, target.getWidth());
    EXPECT_FALSE(target.bound);
    EXPECT_EQ(0, GetInteger(GL_FRAMEBUFFER_BINDING));
    cTexture *colour = target.getColorTexture(0);
    ASSERT_NE(nullptr, colour);
    // Indices outside the colour slots, above or below, give null.
    EXPECT_EQ(nullptr, target.getColorTexture(4));
    EXPECT_EQ(nullptr, target.getColorTexture(-1));
    ASSERT_NE(nullptr, colour->rgba);
    EXPECT_EQ(0, colour->rgba[0]);
    EXPECT_EQ(255, colour->rgba[2]) << "filled blue";
    // The target starts out blue, and takes what is drawn into it.
    target.bind();
    EXPECT_TRUE(target.bound);
    EXPECT_EQ(GLint(target.framebuffer), GetInteger(GL_FRAMEBUFFER_BINDING));
    EXPECT_TRUE(PixelNear(5, 5, {0, 0, 255, 255}, 1));
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // (31, 15) is the last pixel of the 32 x 16 target, so the clear has to reach the far corner.
    EXPECT_TRUE(PixelNear(31, 15, {255, 255, 0, 255}, 1));
    target.unbind();
    EXPECT_FALSE(target.bound);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
  {
    cRenderTarget target;
    ASSERT_TRUE(target.createColorDepthTargetOpenGL(16, 16));
    EXPECT_NE(0u, target.getColorTextureId());
    EXPECT_NE(0u, target.getDepthTextureId());
    target.bind();
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(PixelNear(8, 8, {0, 255, 0, 255}, 1));
    target.unbind();
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    target.release();
    // release() resets the ids to 0, so a released target looks like one that was not created.
    EXPECT_EQ(0u, target.getColorTextureId());
    EXPECT_EQ(0u, target.framebuffer);
  }
  {
    cRenderTarget target;
    ASSERT_TRUE(target.createDepthTargetOpenGL(16, 8));
    ASSERT_NE(nullptr, target.getDepthTexture());
    EXPECT_EQ(16u, target.getDepthTexture()->width);
    EXPECT_NE(0u, target.getDepthTexture()->glTexture);
    target.bind();
    // A value other than the default 1.0 proves that the clear reached this target's depth
    // texture. The default is set again below because the clear depth is context state.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    float depth = 0;
    glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(0.25, depth, 0.01);
    target.unbind();
    glClearDepth(1.0);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RenderTargetProfiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "Core" : "Compatibility");
                         });

TEST(RenderTarget, BindMakesAnEmptyFramebufferAndResolveNeedsBlit) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  cRenderTarget target;
  EXPECT_FALSE(target.isMultisample());
  // No create call comes before this: bind() makes the framebuffer object itself when there is
  // none.
  target.bind();
  EXPECT_NE(0u, target.framebuffer) << "made by bind";
  EXPECT_EQ(GLint(target.framebuffer), GetInteger(GL_FRAMEBUFFER_BINDING));
  target.unbind();

  // Without the blit entry point: false, and no binding changes.
  const auto blit = g_nyx5GLEntryPoints.BlitFramebufferEXT;
  // The entry point table is global, so the saved pointer is put back below for the code that runs
  // later.
  g_nyx5GLEntryPoints.BlitFramebufferEXT = nullptr;
  target.bind();
  EXPECT_FALSE(target.resolveMultisample());
  // A resolve needs separate draw and read bindings, so both are checked to be still on the
  // target.
  EXPECT_EQ(GLint(target.framebuffer), GetInteger(GL_DRAW_FRAMEBUFFER_BINDING));
  EXPECT_EQ(GLint(target.framebuffer), GetInteger(GL_READ_FRAMEBUFFER_BINDING));
  g_nyx5GLEntryPoints.BlitFramebufferEXT = blit;
  target.unbind();
  // On a target without multisampling both calls still report success.
  EXPECT_TRUE(target.bindMultisample());
  EXPECT_TRUE(target.unbindMultisample());
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST(Light, DefaultsAndDisable) {
  cLight light;
  EXPECT_EQ(0, light.index);
  EXPECT_EQ(200.0f, light.position.z);
  EXPECT_EQ(0.8f, light.diffuse.x);
  EXPECT_EQ(0.2f, light.ambient.y);
  EXPECT_EQ(0.6f, light.specular.z);
  EXPECT_EQ(1, light.type);
  EXPECT_EQ(-1.0f, light.direction.z);
  EXPECT_EQ(10000.0f, light.range);
  EXPECT_EQ(1.0f, light.attenuation[0]);
  EXPECT_EQ(40.0f, light.parameters[1]);
  // The projection does not start as an identity matrix: its first element is 0.
  EXPECT_EQ(0.0f, light.projection.m[0]);
  EXPECT_EQ(1.0f, light.target.w);

  // The index selects the OpenGL light: 2 means GL_LIGHT2, and light 0 must stay enabled.
  light.index = 2;
  {
    GLContext gl(2);
    ASSERT_TRUE(gl.ok());
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHT0);
    light.disable();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  }
  {
    GLContext gl(3, true);
    ASSERT_TRUE(gl.ok());
    light.disable();
    EXPECT_EQ(GL_NO_ERROR, glGetError()) << "a core context has no lights to switch";
  }
}

}  // namespace
