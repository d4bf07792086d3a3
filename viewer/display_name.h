// The X display name GLUT will open, checked before Xlib sees it.
#pragma once

// The name GLUT's initialisation opens: the value of the last -display on
// the command line, read as GLUT reads its options, else $DISPLAY. Null
// when there is neither.
const char* display_name_for_glut(int argc, char** argv);

// Whether Xlib would wrap the display or screen number in name into another
// int: one that is negative or beyond INT_MAX. Xlib then trusts the wrapped
// value: screen 2^31 becomes INT_MIN and crashes inside GLUT, and display
// 2^32 opens display 0.
bool display_name_wraps(const char* name);

// When the display name GLUT would open wraps, says so on stderr as GLUT
// words its own failures and ends the process with status 1.
void refuse_wrapping_display_name(int argc, char** argv);
