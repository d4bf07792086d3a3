// Halvorinde: one smooth-shaded triangle in a 45 degree perspective.
//
// No input handlers, timers or idle function on purpose: frames are drawn
// only when the window system asks, and GLUT ends the process when the
// window is closed.

#include "glut_platform.h"
#include "handlers.h"
#include "open_window.h"

int main(int argc, char** argv)
{
    open_window(&argc, argv, GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);

    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);

    glutMainLoop();
    return 0;
}
