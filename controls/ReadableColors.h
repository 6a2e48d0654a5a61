#pragma once

#include <QColor>

// Colours for text that stay readable on whatever background the desktop's palette gives: the
// designs name fixed colours (maroon headings, green verdicts, navy links) drawn for a light grey.

// The least contrast of text against its background.
constexpr double MinimumTextContrast = 4.5;

// The contrast ratio of two colours as the web's accessibility guidelines define it: 1 to 21.
double ContrastRatio(const QColor &first, const QColor &second);

// The wanted colour, made lighter or darker in its own hue until it reaches the ratio against the
// background; unchanged when it already does.
QColor ReadableOn(const QColor &wanted, const QColor &background, double ratio = MinimumTextContrast);

// A light background of the design on a light desktop; on a dark one the palette's own colour
// for that place, so that the page neither glares nor leaves the palette's text unreadable.
QColor BackgroundLike(const QColor &design, const QColor &paletteColor);
