#include "run/MessagePump.h"

void PumpMessages() {
    // No game window exists yet, so there are no messages to handle.
}
