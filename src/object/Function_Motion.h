// Motion-planning built-ins: straight-line and potential-field stepping and
// their paths, and the grid planners. The game group enters them between the
// path built-ins and the collision queries.
#pragma once
