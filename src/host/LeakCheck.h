// The leak checker of a sanitized build, run at a moment the program chooses.
#pragma once

// In a build with the address sanitizer: looks for leaked memory now and ends
// the process with the sanitizer's exit code if it finds any. Elsewhere it
// does nothing.
//
// Called when the run has shut down and before the exit handlers tear the
// libraries down. The check runs in a forked copy of the process, which has
// this thread alone: the GL driver's worker threads (the software
// rasterizer's and its shader cache's), alive until the process ends, are
// never stopped or scanned by the checker's tracer, which crashed now and then
// doing so. The copy sees the same memory, frozen, so every block still
// reachable from the program's globals, this thread's stack and the heap is
// still found reachable.
//
// The copy is made at a moment when the other threads are asleep, so none of
// them holds a lock the checker needs, and it runs no fork handlers. Should it
// still hang, it is stopped after a time limit (300 s, or
// KORVANE_LEAK_CHECK_SECONDS) and the process ends with a failure and a word
// on standard error: a hung check never passes for a clean one.
//
// A program that calls this turns the sanitizer's own check at exit off
// (leak_check_at_exit=0 among its default options, as main.cpp does).
void Host_CheckLeaksNow();
