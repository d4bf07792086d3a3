// The window-opening sequence shared by the viewer and the probe.
#pragma once

// Initialises GLUT with the command line and creates the 320 x 320 window
// "Halvorinde" at (100, 100) with the given GLUT display mode. GLUT reports
// its own failures and ends the process; so does this, with status 1, for a
// display name that Xlib would wrap (see display_name.h). Once GLUT has
// opened an X display, the process ends without GLUT's exit-time clean-up
// (see end_at_exit.h).
void open_window(int* argc, char** argv, unsigned int display_mode);
