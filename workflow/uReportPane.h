#pragma once

#include "controls/TimelinePicture.h"

#include <QWidget>

class QLabel;
class TFileCaption;
class TLinkEdit;
class TTextGauge;
class TTimeline;

// One file's page: its name, the gauge of the step that runs, the report, and the timeline of
// the file, with the repaired file's timeline under it once a repair is done. It knows nothing of
// the workflow, so that it can sit anywhere in a window, under a list of files for instance.
class TReportPane : public QWidget
{
    Q_OBJECT

public:
    explicit TReportPane(QWidget *parent = nullptr);

    TFileCaption *Caption;
    TTextGauge *Gauge;
    TLinkEdit *Report;
    QLabel *BeforeLabel;
    TTimeline *Before;
    QLabel *AfterLabel;
    TTimeline *After;
    // What each colour of the timelines stands for.
    QLabel *Legend;

    // No timeline; one for the analysed file; or both, on one scale, after a repair.
    void HideTimelines();
    void ShowTimeline(const TTimelineData &analysed);
    void ShowTimelines(const TTimelineData &analysed, const TTimelineData &repaired);

private:
    void CreateParts();
    void LayOutParts();
};
