// HalvorindeProbe: can this machine open the viewer's GL window?
//
// Opens the same window single-buffered and exits 0 at once. It draws
// nothing and makes no GL call, so it links GLUT alone. When GLUT cannot
// reach a display or create the window, it says so and ends the process
// with its own non-zero status.

#include "glut_platform.h"
#include "open_window.h"

int main(int argc, char** argv)
{
    open_window(&argc, argv, GLUT_RGB | GLUT_SINGLE);
    return 0;
}
