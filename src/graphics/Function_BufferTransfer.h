// The buffer group of built-ins: the byte-buffer rows, then the ones that
// move bytes between buffers, surfaces and vertex buffers.
#pragma once
