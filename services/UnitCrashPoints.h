#pragma once

// Named moments of a run where what the learner's data holds must survive the program being
// killed. The tests that kill a program there for real set the hook in that program alone;
// elsewhere it is never set and a point costs one comparison.
namespace CrashPoints {

using THook = void (*)(const char *point);
inline THook Hook = nullptr;

inline void Reach(const char *point)
{
    if (Hook)
        Hook(point);
}

} // namespace CrashPoints
