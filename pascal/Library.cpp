// The standard routines that need nothing of the interpreter: each is declared in the dialect
// and runs as a host routine would. Scripts and hosts may declare routines of the same names,
// which then hide these.
#include "pascal/Operators.h"
#include "pascal/Parser.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

#include <cmath>
#include <limits>
#include <random>

namespace pascal {

namespace {

const QString ConvertError = QStringLiteral("EConvertError");

std::mt19937 &randomGenerator()
{
    thread_local std::mt19937 generator(0);
    return generator;
}

bool parseWhole(const QString &text, int64_t *out)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    bool ok = false;
    int64_t v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else if (!s.isEmpty() && s.at(0).isDigit())
        v = s.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = negative ? int64_t(0 - uint64_t(v)) : v;
    return true;
}

bool parseReal(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *out = v;
    return ok;
}

QString invalidInteger(const QString &s)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(s);
}

// Days since 30 December 1899, as Delphi counts dates.
double toDateTime(const QDateTime &when)
{
    static const QDate origin(1899, 12, 30);
    const qint64 days = origin.daysTo(when.date());
    return double(days) + double(when.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime fromDateTime(double value)
{
    static const QDate origin(1899, 12, 30);
    const double days = std::floor(value);
    int ms = int(std::llround((value - days) * 86400000.0));
    QDate date = origin.addDays(qint64(days));
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms));
}

// Delphi's FormatDateTime for the usual specifiers: yyyy yy m mm mmm mmmm d dd ddd dddd h hh
// n nn s ss z zzz am/pm, "quoted" and 'quoted' text, and the separators / and :.
QString formatDateTime(const QString &format, double value)
{
    const QDateTime when = fromDateTime(value);
    const QDate d = when.date();
    const QTime t = when.time();
    const QLocale c = QLocale::c();
    QString out;
    bool lastWasHour = false;
    const bool twelveHours = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    for (int i = 0; i < format.size();) {
        const QChar ch = format.at(i);
        const QChar lower = ch.toLower();
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lower)
            ++run;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const int end = int(format.indexOf(ch, i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const QString two = QStringLiteral("%1");
        if (lower == QLatin1Char('y')) {
            out += run <= 2 ? two.arg(d.year() % 100, 2, 10, QLatin1Char('0')) : two.arg(d.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('m') && lastWasHour && run <= 2) {
            out += run == 1 ? QString::number(t.minute()) : two.arg(t.minute(), 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('m')) {
            if (run >= 4)
                out += c.monthName(d.month(), QLocale::LongFormat);
            else if (run == 3)
                out += c.monthName(d.month(), QLocale::ShortFormat);
            else
                out += run == 1 ? QString::number(d.month()) : two.arg(d.month(), 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('d')) {
            if (run >= 4)
                out += c.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 1 ? QString::number(d.day()) : two.arg(d.day(), 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            int h = t.hour();
            if (twelveHours)
                h = h % 12 == 0 ? 12 : h % 12;
            out += run == 1 ? QString::number(h) : two.arg(h, 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(t.minute()) : two.arg(t.minute(), 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(t.second()) : two.arg(t.second(), 2, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('z')) {
            out += run >= 3 ? two.arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
        } else {
            out += format.mid(i, run);
        }
        if (lower == QLatin1Char('h'))
            lastWasHour = true;
        else if (lower.isLetter())
            lastWasHour = false;
        i += run;
    }
    return out;
}

// FormatFloat with the usual patterns: 0 and # digits, one '.', ',' for thousands, and an
// E+00 exponent; a ';' section for negative numbers is honoured.
QString formatFloat(const QString &pattern, double value)
{
    QString format = pattern;
    const QStringList sections = pattern.split(QLatin1Char(';'));
    bool negative = value < 0;
    if (negative && sections.size() > 1) {
        format = sections.at(1);
        value = -value;
        negative = false;
    } else {
        format = sections.at(0);
    }
    const int exponentAt = int(format.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive));
    const QString body = exponentAt < 0 ? format : format.left(exponentAt);
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const QString whole = dot < 0 ? body : body.left(dot);
    const QString fraction = dot < 0 ? QString() : body.mid(dot + 1);
    const int minWhole = int(whole.count(QLatin1Char('0')));
    const int maxDecimals = int(fraction.count(QLatin1Char('0')) + fraction.count(QLatin1Char('#')));
    const int minDecimals = int(fraction.count(QLatin1Char('0')));
    const bool thousands = whole.contains(QLatin1Char(','));
    QString prefix, suffix;
    for (QChar ch : whole) {
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#') || ch == QLatin1Char(','))
            break;
        prefix += ch;
    }
    for (int i = int(fraction.size()) - 1; i >= 0; --i) {
        const QChar ch = fraction.at(i);
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#'))
            break;
        suffix.prepend(ch);
    }
    QString exponentText;
    double v = std::fabs(value);
    if (exponentAt >= 0 && v != 0.0) {
        int exp = int(std::floor(std::log10(v))) - (minWhole > 0 ? minWhole - 1 : 0);
        v /= std::pow(10.0, exp);
        const QString exponentPattern = format.mid(exponentAt);
        const bool plus = exponentPattern.size() > 1 && exponentPattern.at(1) == QLatin1Char('+');
        const int digits = int(exponentPattern.count(QLatin1Char('0')));
        exponentText = exponentPattern.left(1) + (exp < 0 ? QStringLiteral("-") : (plus ? QStringLiteral("+") : QString()))
            + QString::number(std::abs(exp)).rightJustified(digits, QLatin1Char('0'));
    } else if (exponentAt >= 0) {
        const QString exponentPattern = format.mid(exponentAt);
        exponentText = exponentPattern.left(1) + (exponentPattern.size() > 1 && exponentPattern.at(1) == QLatin1Char('+') ? QStringLiteral("+") : QString())
            + QString(int(exponentPattern.count(QLatin1Char('0'))), QLatin1Char('0'));
    }
    QString text = QString::number(v, 'f', maxDecimals);
    int point = int(text.indexOf(QLatin1Char('.')));
    if (point >= 0) {
        int end = int(text.size());
        while (end - point - 1 > minDecimals && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    point = int(text.indexOf(QLatin1Char('.')));
    QString digits = point < 0 ? text : text.left(point);
    const QString rest = point < 0 ? QString() : text.mid(point);
    if (digits == QLatin1String("0") && minWhole == 0)
        digits.clear();
    while (digits.size() < minWhole)
        digits.prepend(QLatin1Char('0'));
    if (thousands)
        for (int i = int(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    QString result = prefix + digits + rest + exponentText + suffix;
    const bool allZero = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch == QLatin1Char('0') || ch == QLatin1Char('.'); });
    if (negative && !allZero)
        result.prepend(QLatin1Char('-'));
    return result;
}

// FloatToStrF: general, exponent, fixed and number formats.
QString floatToStrF(double v, int64_t format, int precision, int digits)
{
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    switch (format) {
    case 1: { // ffExponent
        QString s = QString::number(v, 'E', precision - 1);
        const int e = int(s.indexOf(QLatin1Char('E')));
        const QString sign = s.mid(e + 1, 1);
        QString exponent = s.mid(e + 2);
        while (exponent.startsWith(QLatin1Char('0')) && exponent.size() > 1)
            exponent.remove(0, 1);
        return s.left(e + 1) + sign + exponent.rightJustified(std::max(digits, 1), QLatin1Char('0'));
    }
    case 2: // ffFixed
    case 3: // ffNumber
    case 4: { // ffCurrency
        if (std::fabs(v) >= std::pow(10.0, precision))
            return floatText(v, precision);
        QString s = QString::number(v, 'f', digits);
        if (format >= 3) {
            const int dot = int(s.indexOf(QLatin1Char('.')));
            QString whole = dot < 0 ? s : s.left(dot);
            const int start = whole.startsWith(QLatin1Char('-')) ? 1 : 0;
            for (int i = int(whole.size()) - 3; i > start; i -= 3)
                whole.insert(i, QLatin1Char(','));
            s = whole + (dot < 0 ? QString() : s.mid(dot));
        }
        return s;
    }
    default:
        return floatText(v, precision);
    }
}

}

void Parser::addLibrary()
{
    auto type = [this](const char *name, const char *declaration) {
        declareHostType(QString::fromLatin1(name), QString::fromLatin1(declaration));
    };
    type("TReplaceFlags", "set of (rfReplaceAll, rfIgnoreCase)");
    type("TFloatFormat", "(ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)");
    type("TSysCharSet", "set of Char");

    auto routine = [this](const char *declaration, HostRoutine host) {
        declareHostRoutine(QString::fromLatin1(declaration), std::move(host));
    };

    // Arithmetic
    routine("function Sqr(x: Integer): Integer; overload;", [](ScriptCall &c) { c.setIntResult(int64_t(uint64_t(c.intArg(0)) * uint64_t(c.intArg(0)))); });
    routine("function Sqr(x: Int64): Int64; overload;", [](ScriptCall &c) { c.setIntResult(int64_t(uint64_t(c.intArg(0)) * uint64_t(c.intArg(0)))); });
    routine("function Sqr(x: Double): Double; overload;", [](ScriptCall &c) { c.setFloatResult(c.floatArg(0) * c.floatArg(0)); });
    routine("function Sqrt(x: Double): Double;", [](ScriptCall &c) {
        if (c.floatArg(0) < 0)
            c.raiseError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        c.setFloatResult(std::sqrt(c.floatArg(0)));
    });
    routine("function Odd(x: Int64): Boolean;", [](ScriptCall &c) { c.setBoolResult((c.intArg(0) & 1) != 0); });
    routine("function Int(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::trunc(c.floatArg(0))); });
    routine("function Frac(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(c.floatArg(0) - std::trunc(c.floatArg(0))); });
    routine("function Pi: Double;", [](ScriptCall &c) { c.setFloatResult(3.14159265358979323846); });
    routine("function Exp(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::exp(c.floatArg(0))); });
    routine("function Ln(x: Double): Double;", [](ScriptCall &c) {
        if (c.floatArg(0) <= 0)
            c.raiseError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        c.setFloatResult(std::log(c.floatArg(0)));
    });
    routine("function Sin(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::sin(c.floatArg(0))); });
    routine("function Cos(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::cos(c.floatArg(0))); });
    routine("function ArcTan(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::atan(c.floatArg(0))); });
    routine("function Power(base, exponent: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::pow(c.floatArg(0), c.floatArg(1))); });
    routine("function Tan(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::tan(c.floatArg(0))); });
    routine("function ArcSin(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::asin(c.floatArg(0))); });
    routine("function ArcCos(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::acos(c.floatArg(0))); });
    routine("function ArcTan2(y, x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::atan2(c.floatArg(0), c.floatArg(1))); });
    routine("function Log10(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::log10(c.floatArg(0))); });
    routine("function Log2(x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::log2(c.floatArg(0))); });
    routine("function LogN(base, x: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::log(c.floatArg(1)) / std::log(c.floatArg(0))); });
    routine("function Hypot(x, y: Double): Double;", [](ScriptCall &c) { c.setFloatResult(std::hypot(c.floatArg(0), c.floatArg(1))); });
    routine("function IntPower(base: Double; exponent: Integer): Double;", [](ScriptCall &c) { c.setFloatResult(std::pow(c.floatArg(0), double(c.intArg(1)))); });
    auto whole = [](ScriptCall &c, double v) {
        if (!(v >= -9.2e18 && v <= 9.2e18))
            c.raiseError(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        c.setIntResult(int64_t(v));
    };
    routine("function Ceil(x: Double): Integer;", [whole](ScriptCall &c) { whole(c, std::ceil(c.floatArg(0))); });
    routine("function Floor(x: Double): Integer;", [whole](ScriptCall &c) { whole(c, std::floor(c.floatArg(0))); });
    routine("function Sign(x: Double): Integer;", [](ScriptCall &c) { c.setIntResult(c.floatArg(0) > 0 ? 1 : (c.floatArg(0) < 0 ? -1 : 0)); });
    routine("function RoundTo(value: Double; digits: Integer): Double;", [](ScriptCall &c) {
        const double factor = std::pow(10.0, double(c.intArg(1)));
        c.setFloatResult(std::nearbyint(c.floatArg(0) / factor) * factor);
    });
    routine("function SimpleRoundTo(value: Double; digits: Integer = -2): Double;", [](ScriptCall &c) {
        const double factor = std::pow(10.0, double(c.intArg(1)));
        const double v = c.floatArg(0) / factor;
        c.setFloatResult((v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)) * factor);
    });
    routine("function InRange(value, low, high: Int64): Boolean; overload;", [](ScriptCall &c) {
        c.setBoolResult(c.intArg(0) >= c.intArg(1) && c.intArg(0) <= c.intArg(2));
    });
    routine("function InRange(value, low, high: Double): Boolean; overload;", [](ScriptCall &c) {
        c.setBoolResult(c.floatArg(0) >= c.floatArg(1) && c.floatArg(0) <= c.floatArg(2));
    });
    routine("function EnsureRange(value, low, high: Integer): Integer; overload;", [](ScriptCall &c) {
        c.setIntResult(std::max(c.intArg(1), std::min(c.intArg(0), c.intArg(2))));
    });
    routine("function EnsureRange(value, low, high: Double): Double; overload;", [](ScriptCall &c) {
        c.setFloatResult(std::max(c.floatArg(1), std::min(c.floatArg(0), c.floatArg(2))));
    });
    routine("function Max(a, b: Integer): Integer; overload;", [](ScriptCall &c) { c.setIntResult(std::max(c.intArg(0), c.intArg(1))); });
    routine("function Max(a, b: Int64): Int64; overload;", [](ScriptCall &c) { c.setIntResult(std::max(c.intArg(0), c.intArg(1))); });
    routine("function Max(a, b: Double): Double; overload;", [](ScriptCall &c) { c.setFloatResult(std::max(c.floatArg(0), c.floatArg(1))); });
    routine("function Min(a, b: Integer): Integer; overload;", [](ScriptCall &c) { c.setIntResult(std::min(c.intArg(0), c.intArg(1))); });
    routine("function Min(a, b: Int64): Int64; overload;", [](ScriptCall &c) { c.setIntResult(std::min(c.intArg(0), c.intArg(1))); });
    routine("function Min(a, b: Double): Double; overload;", [](ScriptCall &c) { c.setFloatResult(std::min(c.floatArg(0), c.floatArg(1))); });
    routine("function Random(range: Integer): Integer; overload;", [](ScriptCall &c) {
        const int64_t range = c.intArg(0);
        c.setIntResult(range <= 0 ? 0 : int64_t(std::uniform_int_distribution<int64_t>(0, range - 1)(randomGenerator())));
    });
    routine("function Random: Double; overload;", [](ScriptCall &c) {
        c.setFloatResult(std::uniform_real_distribution<double>(0.0, 1.0)(randomGenerator()));
    });
    routine("procedure Randomize;", [](ScriptCall &) { randomGenerator().seed(std::random_device()()); });

    routine("procedure Sleep(milliseconds: Integer);", [](ScriptCall &c) {
        QThread::msleep(ulong(std::clamp<int64_t>(c.intArg(0), 0, 60000)));
    });

    // Texts
    routine("function UpCase(c: Char): Char;", [](ScriptCall &c) {
        const QString s = c.stringArg(0);
        c.setStringResult(s.size() == 1 && s.at(0).unicode() < 128 ? s.toUpper() : s);
    });
    routine("function CharInSet(c: Char; const chars: TSysCharSet): Boolean;", [](ScriptCall &c) {
        const int64_t ch = c.arg(0).toInt();
        c.setBoolResult(ch >= 0 && ch < 256 && c.arg(1).bits().test(size_t(ch)));
    });
    routine("function TrimLeft(const s: string): string;", [](ScriptCall &c) {
        const QString s = c.stringArg(0);
        int i = 0;
        while (i < s.size() && s.at(i).unicode() <= ' ')
            ++i;
        c.setStringResult(s.mid(i));
    });
    routine("function TrimRight(const s: string): string;", [](ScriptCall &c) {
        QString s = c.stringArg(0);
        int end = int(s.size());
        while (end > 0 && s.at(end - 1).unicode() <= ' ')
            --end;
        s.truncate(end);
        c.setStringResult(s);
    });
    routine("function StringReplace(const s, oldPattern, newPattern: string; flags: TReplaceFlags): string;", [](ScriptCall &c) {
        const QString s = c.stringArg(0), from = c.stringArg(1), to = c.stringArg(2);
        const Value::SetBits &flags = c.arg(3).bits();
        const bool all = flags.test(0);
        const Qt::CaseSensitivity cs = flags.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (from.isEmpty()) {
            c.setStringResult(s);
            return;
        }
        QString out;
        int at = 0;
        for (;;) {
            const int found = int(s.indexOf(from, at, cs));
            if (found < 0)
                break;
            out += s.mid(at, found - at) + to;
            at = found + int(from.size());
            checkStringLength(int64_t(out.size()));
            if (!all)
                break;
        }
        out += s.mid(at);
        checkStringLength(int64_t(out.size()));
        c.setStringResult(out);
    });
    routine("function StringOfChar(ch: Char; count: Integer): string;", [](ScriptCall &c) {
        const int64_t n = std::max<int64_t>(0, c.intArg(1));
        checkStringLength(n);
        c.setStringResult(QString(int(n), c.stringArg(0).at(0)));
    });
    routine("function DupeString(const s: string; count: Integer): string;", [](ScriptCall &c) {
        const QString s = c.stringArg(0);
        const int64_t n = std::max<int64_t>(0, c.intArg(1));
        checkStringLength(n * s.size());
        c.setStringResult(s.repeated(int(n)));
    });
    routine("function QuotedStr(const s: string): string;", [](ScriptCall &c) {
        QString s = c.stringArg(0);
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        c.setStringResult(QLatin1Char('\'') + s + QLatin1Char('\''));
    });
    routine("function IntToHex(value: Integer; digits: Integer): string; overload;", [](ScriptCall &c) {
        c.setStringResult(QString::number(uint32_t(c.intArg(0)), 16).toUpper().rightJustified(int(std::clamp<int64_t>(c.intArg(1), 0, 32)), QLatin1Char('0')));
    });
    routine("function IntToHex(value: Int64; digits: Integer): string; overload;", [](ScriptCall &c) {
        c.setStringResult(QString::number(uint64_t(c.intArg(0)), 16).toUpper().rightJustified(int(std::clamp<int64_t>(c.intArg(1), 0, 32)), QLatin1Char('0')));
    });
    routine("function CompareStr(const a, b: string): Integer;", [](ScriptCall &c) {
        const QString a = c.stringArg(0), b = c.stringArg(1);
        const int n = int(std::min(a.size(), b.size()));
        for (int i = 0; i < n; ++i)
            if (a.at(i) != b.at(i)) {
                c.setIntResult(int(a.at(i).unicode()) - int(b.at(i).unicode()));
                return;
            }
        c.setIntResult(int64_t(a.size()) - int64_t(b.size()));
    });
    auto asciiLower = [](QString s) {
        for (QChar &ch : s)
            if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
                ch = QChar(ch.unicode() + 32);
        return s;
    };
    routine("function CompareText(const a, b: string): Integer;", [asciiLower](ScriptCall &c) {
        const QString a = asciiLower(c.stringArg(0)), b = asciiLower(c.stringArg(1));
        const int n = int(std::min(a.size(), b.size()));
        for (int i = 0; i < n; ++i)
            if (a.at(i) != b.at(i)) {
                c.setIntResult(int(a.at(i).unicode()) - int(b.at(i).unicode()));
                return;
            }
        c.setIntResult(int64_t(a.size()) - int64_t(b.size()));
    });
    routine("function SameText(const a, b: string): Boolean;", [asciiLower](ScriptCall &c) {
        c.setBoolResult(asciiLower(c.stringArg(0)) == asciiLower(c.stringArg(1)));
    });
    routine("function AnsiUpperCase(const s: string): string;", [](ScriptCall &c) { c.setStringResult(c.stringArg(0).toUpper()); });
    routine("function AnsiLowerCase(const s: string): string;", [](ScriptCall &c) { c.setStringResult(c.stringArg(0).toLower()); });
    routine("function PosEx(const sub, s: string; offset: Integer = 1): Integer;", [](ScriptCall &c) {
        const QString sub = c.stringArg(0), s = c.stringArg(1);
        const int64_t offset = c.intArg(2);
        if (sub.isEmpty() || offset < 1 || offset > s.size()) {
            c.setIntResult(0);
            return;
        }
        c.setIntResult(s.indexOf(sub, int(offset - 1)) + 1);
    });
    routine("function LeftStr(const s: string; count: Integer): string;", [](ScriptCall &c) {
        c.setStringResult(c.stringArg(0).left(int(std::clamp<int64_t>(c.intArg(1), 0, std::numeric_limits<int>::max()))));
    });
    routine("function RightStr(const s: string; count: Integer): string;", [](ScriptCall &c) {
        c.setStringResult(c.stringArg(0).right(int(std::clamp<int64_t>(c.intArg(1), 0, std::numeric_limits<int>::max()))));
    });

    // Conversions
    routine("function StrToInt64(const s: string): Int64;", [](ScriptCall &c) {
        int64_t v = 0;
        if (!parseWhole(c.stringArg(0), &v))
            c.raiseError(invalidInteger(c.stringArg(0)), ConvertError);
        c.setIntResult(v);
    });
    routine("function StrToInt64Def(const s: string; default: Int64): Int64;", [](ScriptCall &c) {
        int64_t v = 0;
        c.setIntResult(parseWhole(c.stringArg(0), &v) ? v : c.intArg(1));
    });
    routine("function TryStrToInt(const s: string; var value: Integer): Boolean;", [](ScriptCall &c) {
        int64_t v = 0;
        const bool ok = parseWhole(c.stringArg(0), &v) && v == int64_t(int32_t(v));
        if (ok)
            c.setIntArg(1, v);
        c.setBoolResult(ok);
    });
    routine("function TryStrToInt64(const s: string; var value: Int64): Boolean;", [](ScriptCall &c) {
        int64_t v = 0;
        const bool ok = parseWhole(c.stringArg(0), &v);
        if (ok)
            c.setIntArg(1, v);
        c.setBoolResult(ok);
    });
    routine("function TryStrToFloat(const s: string; var value: Double): Boolean;", [](ScriptCall &c) {
        double v = 0;
        const bool ok = parseReal(c.stringArg(0), &v);
        if (ok)
            c.setFloatArg(1, v);
        c.setBoolResult(ok);
    });
    routine("function StrToFloatDef(const s: string; default: Double): Double;", [](ScriptCall &c) {
        double v = 0;
        c.setFloatResult(parseReal(c.stringArg(0), &v) ? v : c.floatArg(1));
    });
    routine("function BoolToStr(b: Boolean; useBoolStrs: Boolean = False): string;", [](ScriptCall &c) {
        if (c.boolArg(1))
            c.setStringResult(c.boolArg(0) ? QStringLiteral("True") : QStringLiteral("False"));
        else
            c.setStringResult(c.boolArg(0) ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    routine("function StrToBool(const s: string): Boolean;", [](ScriptCall &c) {
        const QString s = c.stringArg(0).trimmed();
        int64_t n = 0;
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            c.setBoolResult(true);
        else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            c.setBoolResult(false);
        else if (parseWhole(s, &n))
            c.setBoolResult(n != 0);
        else
            c.raiseError(QStringLiteral("'%1' is not a valid boolean value").arg(c.stringArg(0)), ConvertError);
    });
    routine("function FloatToStrF(value: Double; format: TFloatFormat; precision, digits: Integer): string;", [](ScriptCall &c) {
        c.setStringResult(floatToStrF(c.floatArg(0), c.intArg(1), int(c.intArg(2)), int(c.intArg(3))));
    });
    routine("function FormatFloat(const format: string; value: Double): string;", [](ScriptCall &c) {
        c.setStringResult(formatFloat(c.stringArg(0), c.floatArg(1)));
    });
    routine("procedure Val(const s: string; var value: Integer; var code: Integer); overload;", [](ScriptCall &c) {
        int64_t v = 0;
        const QString s = c.stringArg(0);
        if (parseWhole(s, &v) && v == int64_t(int32_t(v)) && !s.endsWith(QLatin1Char(' '))) {
            c.setIntArg(1, v);
            c.setIntArg(2, 0);
            return;
        }
        int at = 0;
        while (at < s.size() && (s.at(at).isDigit() || (at == 0 && (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')))))
            ++at;
        c.setIntArg(2, std::max(at, 0) + 1);
    });
    routine("procedure Val(const s: string; var value: Int64; var code: Integer); overload;", [](ScriptCall &c) {
        int64_t v = 0;
        const QString s = c.stringArg(0);
        if (parseWhole(s, &v)) {
            c.setIntArg(1, v);
            c.setIntArg(2, 0);
            return;
        }
        int at = 0;
        while (at < s.size() && (s.at(at).isDigit() || (at == 0 && (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')))))
            ++at;
        c.setIntArg(2, at + 1);
    });
    routine("procedure Val(const s: string; var value: Double; var code: Integer); overload;", [](ScriptCall &c) {
        double v = 0;
        const QString s = c.stringArg(0);
        if (!s.isEmpty() && s.at(0).unicode() > ' ' && parseReal(s, &v)) {
            c.setFloatArg(1, v);
            c.setIntArg(2, 0);
            return;
        }
        int at = 0;
        while (at < s.size() && (s.at(at).isDigit() || s.at(at) == QLatin1Char('.') || (at == 0 && s.at(0) == QLatin1Char('-'))))
            ++at;
        c.setIntArg(2, at + 1);
    });
    routine("procedure Str(value: Int64; var s: string); overload;", [](ScriptCall &c) { c.setStringArg(1, QString::number(c.intArg(0))); });
    routine("procedure Str(value: Double; var s: string); overload;", [](ScriptCall &c) { c.setStringArg(1, scientificText(c.floatArg(0), -1)); });

    // Dates and times
    routine("function Now: TDateTime;", [](ScriptCall &c) { c.setFloatResult(toDateTime(QDateTime::currentDateTime())); });
    routine("function Date: TDateTime;", [](ScriptCall &c) { c.setFloatResult(std::floor(toDateTime(QDateTime::currentDateTime()))); });
    routine("function Time: TDateTime;", [](ScriptCall &c) {
        const double now = toDateTime(QDateTime::currentDateTime());
        c.setFloatResult(now - std::floor(now));
    });
    routine("function EncodeDate(year, month, day: Word): TDateTime;", [](ScriptCall &c) {
        const QDate d(int(c.intArg(0)), int(c.intArg(1)), int(c.intArg(2)));
        if (!d.isValid())
            c.raiseError(QStringLiteral("Invalid argument to date encode"), ConvertError);
        c.setFloatResult(toDateTime(QDateTime(d, QTime(0, 0))));
    });
    routine("function FormatDateTime(const format: string; dateTime: TDateTime): string;", [](ScriptCall &c) {
        c.setStringResult(formatDateTime(c.stringArg(0), c.floatArg(1)));
    });
    routine("function DateToStr(dateTime: TDateTime): string;", [](ScriptCall &c) {
        c.setStringResult(formatDateTime(QStringLiteral("yyyy-mm-dd"), c.floatArg(0)));
    });
    routine("function TimeToStr(dateTime: TDateTime): string;", [](ScriptCall &c) {
        c.setStringResult(formatDateTime(QStringLiteral("hh:nn:ss"), c.floatArg(0)));
    });

    // Paths
    routine("function IncludeTrailingPathDelimiter(const path: string): string;", [](ScriptCall &c) {
        const QString p = c.stringArg(0);
        c.setStringResult(p.endsWith(QDir::separator()) ? p : p + QDir::separator());
    });
    routine("function ExcludeTrailingPathDelimiter(const path: string): string;", [](ScriptCall &c) {
        QString p = c.stringArg(0);
        if (p.endsWith(QDir::separator()))
            p.chop(1);
        c.setStringResult(p);
    });
}

}
