// The profiler's "-profiledump" report: the timed entries merged by key,
// named (runner sections, code units, built-ins) and written to the dump
// file in the save area. Installed as g_BaseHooks.writeProfilerReport.
#pragma once

class CProfiler;

void Profiler_WriteReport(const CProfiler& profiler);
