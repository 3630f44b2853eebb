// Asynchronous results delivered to the game.
#pragma once

// Delivers the queued results as asynchronous events.
void HandleAsyncEvents();
