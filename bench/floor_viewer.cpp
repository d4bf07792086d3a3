// The viewer's floor: the same window, GL state, triangle and projection,
// drawn on every expose and resize, straight on Xlib and GLX. Ends on
// WM_DELETE_WINDOW. A benchmark baseline only.

#include "floor_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// The viewer's frame, written out again: the floor must not touch GLUT.
void draw(const FloorWindow& w)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glColor3f(0.5F, 0.0F, 0.0F);
    glVertex3f(0.5F, -0.25F, -1.0F);
    glColor3f(0.0F, 0.5F, 0.0F);
    glVertex3f(-0.5F, -0.25F, -1.0F);
    glColor3f(0.0F, 0.0F, 1.0F);
    glVertex3f(0.0F, 0.25F, -1.0F);
    glEnd();
    glXSwapBuffers(w.dpy, w.window);
}

void resize(int width, int height)
{
    const int h = height == 0 ? 1 : height;
    glViewport(0, 0, width, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(static_cast<float>(width) / static_cast<float>(h)),
                   static_cast<double>(0.1F), 100.0);
}

} // namespace

int main()
{
    const FloorWindow w = open_floor_window(true);
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    int width = 320;
    int height = 320;
    resize(width, height);
    for (;;) {
        XEvent event;
        XNextEvent(w.dpy, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            draw(w);
        } else if (event.type == ConfigureNotify &&
                   (event.xconfigure.width != width || event.xconfigure.height != height)) {
            width = event.xconfigure.width;
            height = event.xconfigure.height;
            resize(width, height);
            draw(w);
        } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == w.delete_window) {
            return 0;
        }
    }
}
