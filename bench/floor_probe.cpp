// The probe's floor: the same window single-buffered, with a current GL
// context as GLUT makes one, then exit 0. A benchmark baseline only.

#include "floor_window.h"

int main()
{
    open_floor_window(false);
    return 0;
}
