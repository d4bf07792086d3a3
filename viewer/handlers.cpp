#include "handlers.h"

#include "glut_platform.h"

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Selected here on every frame: reshape leaves the projection selected.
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

    // The swap flushes; no glFlush or glFinish of our own.
    glutSwapBuffers();
}

void reshape(int width, int height)
{
    const int h = height == 0 ? 1 : height;
    glViewport(0, 0, width, h);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is a single-precision quotient and the near plane the float
    // 0.1, both widened to double, exactly as GLU receives them.
    const float aspect = static_cast<float>(width) / static_cast<float>(h);
    gluPerspective(45.0, static_cast<double>(aspect), static_cast<double>(0.1F), 100.0);
}
