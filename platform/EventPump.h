#pragma once

#include <QElapsedTimer>

namespace platform {

// Lets pending window events through at most once per interval, so that a long step on the
// interface thread can call it at every turn without paying for an event loop pass each time.
// The first call always pumps.
class ThrottledEventPump
{
public:
    explicit ThrottledEventPump(int intervalMs = 15) : FInterval(intervalMs) {}

    void operator()();
    int Interval() const { return FInterval; }

private:
    QElapsedTimer FSincePump;
    int FInterval;
};

}
