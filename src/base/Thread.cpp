#include "base/Thread.h"

namespace {
thread_local bool t_mainThreadMark = false;
}

bool Thread_IsMainThread() { return t_mainThreadMark; }
void Thread_SetMainThreadMark(bool on) { t_mainThreadMark = on; }
