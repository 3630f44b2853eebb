#!/usr/bin/env python3
"""Random kvdebug sessions, one after another, against one running game.

    kvdebug_sessions.py KVDEBUG PORT GAME_PID SESSIONS SEED

The game runs the debugged test game: a step event that calls scr_work
every step, and an end-step event, for ever. Each session is a seeded random script of commands
(breakpoints, waits, steps, evaluations and settings while a step is under
way, pauses, leaving while held or stepping) piped into kvdebug. After each
one the game must still run and kvdebug must have ended by itself without
a traceback. One line per session; the last line says how many failed.
"""
import os
import random
import subprocess
import sys

UNITS = ['kvl_Object_oTarget_Step_0', 'scr_work']
SESSION_SECONDS = 120


def command(rng, breakpoints):
    kind = rng.choice(['break', 'break', 'clear', 'wait', 'wait', 'where', 'locals', 'globals', 'print',
                       'containers', 'eval', 'eval', 'set', 'set', 'step', 'step', 'step', 'pause', 'continue',
                       'continue', 'pick', 'instances', 'scripts', 'sleep'])
    if kind == 'break':
        spot = (rng.choice(UNITS), 4 * rng.randrange(0, 12))
        breakpoints.add(spot)
        return 'break %s %d' % spot
    if kind == 'clear':
        if not breakpoints:
            return 'clear scr_work 0'
        spot = rng.choice(sorted(breakpoints))
        breakpoints.discard(spot)
        return 'clear %s %d' % spot
    if kind == 'print':
        return 'print %d' % rng.choice([100001, 5, -1])
    if kind == 'containers':
        return 'containers %s %d' % (rng.choice(['list', 'map', 'grid', 'priority']), rng.choice([-1, 0, 3]))
    if kind == 'eval':
        return 'eval %s' % rng.choice(['steps', 'x', 'nosuchname'])
    if kind == 'set':
        return 'set %s %d' % (rng.choice(['steps', 'nosuchname']), rng.randrange(0, 100))
    if kind == 'step':
        # What the step leaves unfinished is what the next commands meet.
        return 'step %s' % rng.choice(['in', 'over', 'out'])
    if kind == 'sleep':
        return 'sleep %.2f' % rng.choice([0, 0.05, 0.2])
    return kind


def script(rng):
    breakpoints = set()
    lines = [command(rng, breakpoints) for _ in range(rng.randrange(3, 16))]
    # Half the sessions end without letting the game go: kvdebug leaves
    # while the game is held, stepping or paused.
    if rng.random() < 0.5:
        lines.append('continue')
    return '\n'.join(lines) + '\n'


def alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    with open('/proc/%d/stat' % pid) as stat:
        return stat.read().rsplit(')', 1)[1].split()[0] != 'Z'


def main():
    kvdebug, port, pid, sessions, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    failed = 0
    for number in range(sessions):
        rng = random.Random(seed * 1000 + number)
        commands = script(rng)
        try:
            run = subprocess.run([sys.executable, kvdebug, port], input=commands, capture_output=True, text=True,
                                 timeout=SESSION_SECONDS)
            said, code = run.stdout + run.stderr, run.returncode
        except subprocess.TimeoutExpired as expired:
            said, code = str(expired.stdout or '') + str(expired.stderr or ''), 'timeout'
        problem = None
        if code != 0:
            problem = 'kvdebug ended with %s' % code
        elif 'Traceback' in said:
            problem = 'kvdebug failed'
        elif not alive(pid):
            problem = 'the game is gone'
        if problem:
            failed += 1
            print('session %d FAILED: %s\n--- commands\n%s--- kvdebug said\n%s---' % (number, problem, commands, said))
        else:
            print('session %d ok' % number)
        sys.stdout.flush()
        if not alive(pid):
            break
    print('%d of %d sessions failed' % (failed, sessions))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
