// The call chain of running compiled code: each routine keeps a record on
// its stack for its whole run; the newest record is the innermost call.
#pragma once

struct StackTraceRecord;
inline StackTraceRecord* g_StackTraceHead = nullptr;

struct StackTraceRecord {
    StackTraceRecord* previous;
    const char* name;
    int line;  // negative: no line

    StackTraceRecord(const char* routineName, int lineNumber)
        : previous(g_StackTraceHead), name(routineName), line(lineNumber) {
        g_StackTraceHead = this;
    }
    // Also runs when an exception leaves the routine.
    ~StackTraceRecord() { g_StackTraceHead = previous; }
    StackTraceRecord(const StackTraceRecord&) = delete;
    StackTraceRecord& operator=(const StackTraceRecord&) = delete;
};
