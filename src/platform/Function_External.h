// The external-call built-ins over native libraries.
#pragma once
