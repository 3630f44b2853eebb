// A check of an Ogg Vorbis stream's headers made before the decoder opens it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Reads the stream from its start through `read` (bytes into `into`, at most
// `room`; 0 at the end) up to its setup header, and answers whether the
// decoder may be given it: false when the setup header holds a value the
// decoder would divide by, or step through a vector by, that is zero, or an
// index beyond its tables. A stream whose headers are incomplete or not
// Vorbis is left to the decoder, which refuses it itself.
bool Ogg_HeadersSafe(const std::function<size_t(uint8_t* into, size_t room)>& read);
