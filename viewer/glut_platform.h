// What differs between platforms: where GLUT's header lives, and whether
// GLUT opens an X display, whose name Xlib parses.
#pragma once

#ifdef __APPLE__
#define GL_SILENCE_DEPRECATION
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#if defined(_WIN32) || defined(__APPLE__)
constexpr bool glut_opens_x_display = false;
#else
constexpr bool glut_opens_x_display = true;
#endif
