// Which GL implementation a display gives its clients.
#pragma once

#include <string>

// "GL_RENDERER / GL_VERSION" of a direct (or, with `direct` false, an
// indirect) context on `display`, made the way GLUT makes the viewer's;
// throws std::runtime_error when there is none.
std::string gl_renderer(const std::string& display, bool direct = true);

// Prints gl_renderer once per test process, so a log shows which
// rasteriser drew the pixels it judges.
void log_gl_renderer(const std::string& display);
