// The two handlers that GLUT calls for the viewer's window.
#pragma once

// Paints the whole frame anew and swaps the buffers.
void display();

// Maps the drawing to the whole window and rebuilds the perspective for
// its proportions; returns with the projection matrix selected.
void reshape(int width, int height);
