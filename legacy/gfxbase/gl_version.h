// Reading of the OpenGL version text (GL_VERSION), free of any context.
#pragma once

// GL_VERSION begins "<major>.<minor>" ("2.1 Mesa ...", "4.5 (Compatibility
// Profile) Mesa ..."). Only single-digit numbers are read from the text:
// major is its first character; minor its third character, but only for a
// major below 3 (from 3.0 on the context answers GL_MAJOR_VERSION and
// GL_MINOR_VERSION, which the caller must then read). A text too short to
// hold a minor number gives minor 0.
//
// Returns false (and leaves the outputs alone) for a null text or one that
// does not begin with a digit. On true,
// *needsQuery tells whether major and minor must come from the integer
// queries; minor is left alone in that case.
bool NYX5_ParseGLVersionText(const char *text, int *major, int *minor, bool *needsQuery);

// The version of the current OpenGL context: the text's numbers, or the
// integer queries from 3.0 on. False (outputs untouched) when the context
// gives no version text (none is current).
bool NYX5_QueryGLVersion(int &major, int &minor);
// GL_SAMPLES of the current context's draw framebuffer (0 without one).
int NYX5_QueryGLSamples();
