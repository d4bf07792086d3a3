// How the process ends once GLUT has opened its X display.
#pragma once

// Makes every later exit end the process at once with its status, before
// the clean-up that glutInit registered runs. That clean-up destroys the
// window and closes the display through GLX and Xlib, which the process's
// end releases anyway; called from inside Xlib's error handling, as when
// the display breaks during make-current, it waits for ever on a lock its
// own caller holds. Exit handlers run in the reverse order of their
// registration, so those registered before this one (GLUT's, the static
// destructors, the libraries' destructors) are skipped and those
// registered after it run; the C library's streams are flushed, as exit
// flushes them. Call it right after glutInit.
void end_at_exit_without_glut_cleanup();
