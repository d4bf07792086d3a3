// Stands in for the viewer's event loop when it is fuzzed: a few turns,
// enough to map the window and draw its first frames, then the exit status a
// closed window gives. The real loop waits for the window to close, and every
// run would end as a hang. Linked with --wrap=glutMainLoop.

#include <GL/freeglut.h>
#include <cstdlib>
#include <unistd.h>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the linker's --wrap gives.
extern "C" void __wrap_glutMainLoop()
{
    for (int turn = 0; turn < 20; ++turn) {
        glutMainLoopEvent();
        usleep(1000);
    }
    std::exit(EXIT_SUCCESS);
}
