#pragma once

#include <QString>

// One gap of the report: where it starts and ends and how long it lasts, in milliseconds of the
// file's timeline, written as the timeline writes its times.
QString GapLine(double start, double end);
