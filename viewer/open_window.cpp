#include "open_window.h"

#include "glut_platform.h"

void open_window(int* argc, char** argv, unsigned int display_mode)
{
    // Position and size come after glutInit, so they override -geometry.
    glutInit(argc, argv);
    glutInitDisplayMode(display_mode);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(320, 320);
    glutCreateWindow("Halvorinde");
}
