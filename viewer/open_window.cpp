#include "open_window.h"

#include "display_name.h"
#include "end_at_exit.h"
#include "glut_platform.h"

void open_window(int* argc, char** argv, unsigned int display_mode)
{
    // Xlib trusts the display and screen numbers it wraps into an int, and
    // GLUT then crashes on the screen it was given: such names stop here.
    if constexpr (glut_opens_x_display) {
        refuse_wrapping_display_name(*argc, argv);
    }
    // Position and size come after glutInit, so they override -geometry.
    glutInit(argc, argv);
    if constexpr (glut_opens_x_display) {
        end_at_exit_without_glut_cleanup();
    }
    glutInitDisplayMode(display_mode);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(320, 320);
    glutCreateWindow("Halvorinde");
}
