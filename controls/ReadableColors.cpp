/*
 * Measures how far apart two colours are in brightness and shifts a text colour's lightness until
 * it can be read on its background. Channel undoes the sRGB curve and Luminance weighs the three
 * channels; the contrast ratio and the choice between lighter and darker both rest on that one
 * number.
 */
#include "controls/ReadableColors.h"

#include <algorithm>
#include <cmath>

namespace {

double Channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

// Where white and black text read equally well.
constexpr double MiddleLuminance = 0.18;

} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor &wanted, const QColor &background, double ratio)
{
    if (!wanted.isValid() || !background.isValid() || ContrastRatio(wanted, background) >= ratio)
        return wanted;
    // Away from the background's side: a dark page takes light text, a light page dark text.
    const bool lighter = Luminance(background) < MiddleLuminance;
    const QColor hsl = wanted.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    QColor candidate = wanted;
    // Fifty steps of 0.02 cross the whole lightness range, so the limit of 100 only ends a search
    // that is stuck at 0 or 1.
    for (int step = 0; step < 100 && ContrastRatio(candidate, background) < ratio; ++step) {
        lightness = std::clamp(lightness + (lighter ? 0.02f : -0.02f), 0.0f, 1.0f);
        candidate = QColor::fromHslF(hue, saturation, lightness, hsl.alphaF()).toRgb();
    }
    // A ratio out of reach in this hue ends in plain white or black, even when that misses it too.
    if (ContrastRatio(candidate, background) < ratio)
        return lighter ? QColor(Qt::white) : QColor(Qt::black);
    return candidate;
}

QColor BackgroundLike(const QColor &design, const QColor &paletteColor)
{
    return Luminance(paletteColor) < MiddleLuminance ? paletteColor : design;
}
