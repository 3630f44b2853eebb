// What one run of the program leaves in the process.
#pragma once

// Resets what one run leaves in the process that the next run must not see:
// the switches of its command line, a room request or a game change not
// carried out, the counters of its rooms' ids, the prototypes of its
// standard script objects, and messages still queued for its window (a quit
// among them would end the next run's loop at its first pump), what its
// game header set, and the debug overlay panels it turned on. Called as a run
// starts and as it ends.
void ResetRunState();
