#pragma once

#include <QLabel>

// The file caption: keeps the whole path as its text and shows it shortened in the middle when
// it does not fit.
class TFileCaption : public QLabel
{
public:
    using QLabel::QLabel;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowCaption();

    QString FCaption;
};
