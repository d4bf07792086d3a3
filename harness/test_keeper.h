// Nothing a test starts outlives it, however the test ends.
#pragma once

// Splits this process in two, at the start of main before any thread: the
// process that was started stays as the test's keeper, and the test runs in
// its child, where this returns. Both are subreapers, so that whatever the
// test starts, however deep, stays below them. The keeper passes SIGTERM,
// SIGINT, SIGHUP and SIGQUIT on to the test; the test, on any of them or
// when its keeper dies (even of SIGKILL), kills all it started and ends of
// that signal. When the test ends (even of SIGKILL) the keeper kills all it
// left, removes the folder it gave the test as TMPDIR, and ends as the test
// did.
void run_under_a_keeper();
