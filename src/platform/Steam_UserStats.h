// Steam statistics and achievements: changes are made at once and sent by
// one store call at the end of the step's Steam service. The side owns the
// leaderboard state's life too.
#pragma once

// Binds the notifications, makes the leaderboard table and asks for the
// current statistics.
void Steam_UserStats_Init();
// Unbinds, and frees the leaderboard table and every request still waiting.
void Steam_UserStats_Shutdown();
// The step's store: one call when something changed since the last success.
void Steam_UserStats_Store();
