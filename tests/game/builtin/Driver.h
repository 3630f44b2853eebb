// A player for the built-in game that GameRun runs.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "GameRun.h"
#include "game/Game_Resources.h"

// Plays as a player would, through the window system's event queue: clicks
// Start on the title screen, eats creatures of the round's kind until the
// round ends, then clicks the ending screen's first button (Again or Retry)
// for the next round, or Quit after the last.
class Driver {
public:
    // The kind hunted in each round, in order.
    explicit Driver(std::vector<int32_t> rounds) : m_rounds(std::move(rounds)) {}

    // Called on each ending screen before its button is clicked, with the
    // number of rounds ended so far.
    std::function<void(int ended)> atEnding;

    void AtFrameEnd() {
        if (m_click > 0 && --m_click == 0) PushMouse(m_clickX, m_clickY, false);
        const int32_t room = g_CurrentRoomIndex;
        if (room != m_room) {
            m_room = room;
            m_roomFrames = 0;
            m_keys.ReleaseAll();
        }
        ++m_roomFrames;
        if (room == game::titleScreen && m_roomFrames == 10) Click(110, 460);  // Start
        if ((room == game::winRoom || room == game::lostRoom) && m_roomFrames == 10) {
            ++m_ended;
            if (atEnding) atEnding(m_ended);
            if (m_ended < (int)m_rounds.size())
                Click(118, 480);  // Again or Retry
            else
                Click(842, 480);  // Quit
        }
        if (room == game::gameRoom) Hunt();
    }

private:
    std::vector<int32_t> m_rounds;
    int m_ended = 0;
    Keys m_keys;
    int32_t m_room = -1;
    int m_roomFrames = 0;
    int m_click = 0, m_clickX = 0, m_clickY = 0;

    void Click(int x, int y) {
        PushMouse(x, y, true);
        m_click = 2;  // released two frames later
        m_clickX = x;
        m_clickY = y;
    }

    void Hunt() {
        std::vector<CInstance*> left = InstancesOf(game::oLeftEye), right = InstancesOf(game::oRightEye);
        std::vector<CInstance*> prey = InstancesOf(m_rounds[std::min<size_t>(m_ended, m_rounds.size() - 1)]);
        if (left.empty() || right.empty() || prey.empty()) {
            m_keys.ReleaseAll();
            return;
        }
        // The creature nearest the middle between the eyes, preferring one
        // that both eyes can see past every other creature (an eye's ray
        // runs on past its target and may rest on whatever else it
        // crosses), then one that an eye already rests on.
        auto restedOn = [&](CInstance* c) {
            return kvl::Number(kvl::Slot(left[0], game::focusedOn)) == c->id ||
                   kvl::Number(kvl::Slot(right[0], game::focusedOn)) == c->id;
        };
        auto score = [&](CInstance* c, const Aim& l, const Aim& r) {
            return (l.clear && r.clear ? 4000.0 : 0.0) + (restedOn(c) ? 2000.0 : 0.0) -
                   std::hypot(c->x - 480.0, c->y - 465.0);
        };
        CInstance* target = nullptr;
        Aim leftAim, rightAim;
        double best = 0;
        for (CInstance* c : prey) {
            const Aim l = AimAt(left[0], c), r = AimAt(right[0], c);
            const double value = score(c, l, r);
            if (!target || value > best) {
                target = c;
                best = value;
                leftAim = l;
                rightAim = r;
            }
        }
        Steer(m_keys, left[0], leftAim.x, leftAim.y, 'A', 'D');
        Steer(m_keys, right[0], rightAim.x, rightAim.y, 37, 39);
    }

    struct Aim {
        double x = 0, y = 0;
        bool clear = false;
    };

    // A point on the target that the eye's ray reaches without passing near
    // another creature; the target's middle when there is none.
    static Aim AimAt(CInstance* eye, CInstance* target) {
        std::vector<CInstance*> others = InstancesOf(game::oWasp), bugs = InstancesOf(game::oBug);
        others.insert(others.end(), bugs.begin(), bugs.end());
        for (double offset : {0.0, 10.0, -10.0, 20.0, -20.0, 30.0, -30.0}) {
            // Across the line of sight, so the ray still crosses the target.
            const double dx = target->x - eye->x, dy = target->y - eye->y, length = std::hypot(dx, dy);
            if (length < 1) break;
            const Aim aim{target->x - dy / length * offset, target->y + dx / length * offset, true};
            if (RayClear(eye, aim, target, others)) return aim;
        }
        return Aim{target->x, target->y, false};
    }

    // The eye's 1000-pixel ray through the aim misses the box of every
    // creature of the other kind (with a few pixels to spare).
    static bool RayClear(CInstance* eye, const Aim& aim, CInstance* target, const std::vector<CInstance*>& others) {
        const double dx = aim.x - eye->x, dy = aim.y - eye->y, length = std::hypot(dx, dy);
        const double ex = dx / length * 1000, ey = dy / length * 1000;
        for (CInstance* other : others) {
            // Another creature of the hunted kind in the way is as good.
            if (other == target || other->object_index == target->object_index) continue;
            const bool bug = other->object_index == game::oBug;
            const double halfWidth = (bug ? 48 : 40) + 6, halfHeight = (bug ? 43 : 35) + 6;
            if (SegmentMeetsBox(eye->x, eye->y, ex, ey, other->x - halfWidth, other->y - halfHeight,
                                other->x + halfWidth, other->y + halfHeight))
                return false;
        }
        return true;
    }

    // The segment from (x, y) along (dx, dy) against a box (slab test).
    static bool SegmentMeetsBox(double x, double y, double dx, double dy, double left, double top, double right,
                                double bottom) {
        double from = 0, to = 1;
        const double starts[2] = {x, y}, steps[2] = {dx, dy}, lows[2] = {left, top}, highs[2] = {right, bottom};
        for (int axis = 0; axis < 2; ++axis) {
            if (std::fabs(steps[axis]) < 1e-9) {
                if (starts[axis] < lows[axis] || starts[axis] > highs[axis]) return false;
                continue;
            }
            double a = (lows[axis] - starts[axis]) / steps[axis], b = (highs[axis] - starts[axis]) / steps[axis];
            if (a > b) std::swap(a, b);
            from = std::max(from, a);
            to = std::min(to, b);
            if (from > to) return false;
        }
        return true;
    }
};
