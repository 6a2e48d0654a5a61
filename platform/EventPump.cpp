/*
 * Runs pending Qt events unless the last pass ended under FInterval milliseconds ago.
 */
#include "platform/EventPump.h"

#include <QCoreApplication>

namespace platform {

void ThrottledEventPump::operator()()
{
    if (FSincePump.isValid() && FSincePump.elapsed() < FInterval)
        return;
    QCoreApplication::processEvents();
    FSincePump.start();
}

}
