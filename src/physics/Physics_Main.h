// The physics world and its built-ins.
#pragma once

// Routes the physics library's assertion failures to the runtime error report.
void Physics_EnableAssertReports();
// Enters the group's built-ins into the registry.
void InitPhysicsFunctions();
