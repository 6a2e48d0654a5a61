#include "workflow/uReportPane.h"

#include "controls/ReadableColors.h"
#include "controls/uLinkEdit.h"
#include "controls/uTextGauges.h"
#include "controls/uTimeline.h"
#include "workflow/uFileCaption.h"

#include <QGridLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

constexpr int Indent = 32;
// The welcome text opens size 10 and later texts close their sizes back to the pane's own:
// the pane has that size too, so every page reads at one size.
constexpr int ReportTextSize = 10;

const QColor Purple(0x80, 0x00, 0x80);

// A square of the timeline's colour before the name of each kind the strips show, on one line.
QString LegendText(const QList<TTimelineData> &shown)
{
    const auto any = [&shown](const std::function<bool(const TTimelineData &)> &has) {
        return std::any_of(shown.begin(), shown.end(), has);
    };
    const auto holes = [](bool kept) {
        return [kept](const TTimelineData &data) {
            return std::any_of(data.Holes.begin(), data.Holes.end(), [kept](const TTimelineHole &hole) { return hole.Kept == kept; });
        };
    };
    const QList<std::tuple<TTimelineShape::TKind, QString, bool>> kinds{
        {TTimelineShape::skRecording, TReportPane::tr("enregistrement"), true},
        {TTimelineShape::skHole, TReportPane::tr("gap retiré"), any(holes(false))},
        {TTimelineShape::skKeptHole, TReportPane::tr("gap gardé (une autre piste continue)"), any(holes(true))},
        {TTimelineShape::skJump, TReportPane::tr("retour du temps"), any([](const TTimelineData &data) { return !data.Jumps.isEmpty(); })},
        {TTimelineShape::skIncomplete, TReportPane::tr("fin manquante"), any([](const TTimelineData &data) { return data.Incomplete; })}};
    QStringList parts;
    for (const auto &[kind, name, present] : kinds) {
        if (present)
            parts << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2").arg(TimelineColor(kind), name.toHtmlEscaped());
    }
    return parts.join(QStringLiteral("&nbsp;&nbsp; "));
}

// A part that comes and goes keeps its room, so the others do not jump when it does.
void KeepRoomWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

TReportPane::TReportPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPane"));
    CreateParts();
    LayOutParts();
}

void TReportPane::CreateParts()
{
    Caption = new TFileCaption(this);
    // A file name is shown as it is, never read as rich text.
    Caption->setTextFormat(Qt::PlainText);
    Caption->setFixedHeight(28);
    // The caption shortens a long path itself: it never asks the window for more room.
    Caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPixelSize(20);
    captionFont.setBold(true);
    Caption->setFont(captionFont);
    QPalette captionPalette = Caption->palette();
    captionPalette.setColor(QPalette::WindowText, ReadableOn(Purple, captionPalette.color(QPalette::Window)));
    Caption->setPalette(captionPalette);

    Gauge = new TTextGauge(this);
    Gauge->setFixedHeight(20);
    KeepRoomWhenHidden(Gauge);
    Gauge->SetCaption("%d");
    Gauge->SetTextKind(tkPercentDone);
    Gauge->SetAlertValue(120);
    Gauge->SetProgress(0);
    Gauge->hide();

    Report = new TLinkEdit(this);
    Report->setReadOnly(true);
    Report->setAcceptDrops(false);
    Report->setFrameShape(QFrame::NoFrame);
    QFont reportFont(QStringLiteral("Arial"));
    reportFont.setPointSize(ReportTextSize);
    Report->setFont(reportFont);
    QPalette reportPalette = Report->palette();
    reportPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    reportPalette.setColor(QPalette::Text, palette().color(QPalette::ButtonText));
    Report->setPalette(reportPalette);
    Report->SetUseInternalCursor(false);
    // Never squeezed away, under the queue of a small window: two lines show, the rest scrolls.
    Report->setMinimumHeight(2 * Report->fontMetrics().lineSpacing() + 2 * Report->frameWidth()
                             + int(Report->document()->documentMargin() * 2));

    BeforeLabel = new QLabel(tr("Avant"), this);
    Before = new TTimeline(this);
    AfterLabel = new QLabel(tr("Après"), this);
    After = new TTimeline(this);
    After->setObjectName(QStringLiteral("TimelineAfter"));
    Legend = new QLabel(this);
    Legend->setObjectName(QStringLiteral("TimelineLegend"));
    Legend->setTextFormat(Qt::RichText);
    Legend->setWordWrap(true);
    KeepRoomWhenHidden(Before);
    HideTimelines();
}

void TReportPane::LayOutParts()
{
    auto *report = new QVBoxLayout;
    report->setContentsMargins(Indent, 22, Indent, 0);
    report->setSpacing(4);
    report->addWidget(Caption);
    report->addSpacing(8);
    report->addWidget(Gauge);
    report->addWidget(Report, 1);

    // The timelines span the pane; the report keeps its indent.
    auto *timelines = new QGridLayout;
    timelines->setContentsMargins(8, 6, 8, 6);
    timelines->setHorizontalSpacing(6);
    timelines->setVerticalSpacing(2);
    timelines->addWidget(BeforeLabel, 0, 0, Qt::AlignTop);
    timelines->addWidget(Before, 0, 1);
    timelines->addWidget(AfterLabel, 1, 0, Qt::AlignTop);
    timelines->addWidget(After, 1, 1);
    timelines->addWidget(Legend, 2, 1);
    timelines->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(report, 1);
    layout->addLayout(timelines);
}

void TReportPane::HideTimelines()
{
    for (QWidget *part : std::initializer_list<QWidget *>{BeforeLabel, Before, AfterLabel, After, Legend})
        part->hide();
}

void TReportPane::ShowTimeline(const TTimelineData &analysed)
{
    HideTimelines();
    Before->SetScaleExtent(0);
    Before->SetData(analysed);
    Before->setVisible(!analysed.IsEmpty());
    Legend->setText(LegendText({analysed}));
    Legend->setVisible(!analysed.IsEmpty());
}

void TReportPane::ShowTimelines(const TTimelineData &analysed, const TTimelineData &repaired)
{
    ShowTimeline(analysed);
    const double scale = std::max(analysed.Extent(), repaired.Extent());
    Before->SetScaleExtent(scale);
    After->SetScaleExtent(scale);
    After->SetData(repaired);
    Legend->setText(LegendText({analysed, repaired}));
    const bool shown = !repaired.IsEmpty();
    for (QWidget *part : std::initializer_list<QWidget *>{BeforeLabel, AfterLabel, After})
        part->setVisible(shown);
}
