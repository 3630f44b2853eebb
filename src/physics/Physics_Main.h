// Physics set-up that the start-up reaches.
#pragma once

// Routes the physics library's assertion failures to the runtime error report.
void Physics_EnableAssertReports();
