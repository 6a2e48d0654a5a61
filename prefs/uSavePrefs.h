#pragma once

#include <QDialog>

class QPushButton;
class TLinkEdit;

// The ordinals are shared with the options page's radio items.
enum TSavePreferences {
    spRegistre = 0,
    spPortable = 1,
    spNone = 2
};

// Asks, at the first close of a run without a saving mode, where the preferences go.
// Closing it by its close box or Esc is no choice: Confirmed stays false.
class TSavePrefsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSavePrefsForm(QWidget *parent = nullptr);

    TSavePreferences ChosenMode() const { return FChosenMode; }
    bool Confirmed() const { return FConfirmed; }
    // The file of the normal mode, named in the texts; empty names none.
    void SetSettingsFile(const QString &file);

    TLinkEdit *LinkEdit1 = nullptr;
    QPushButton *NormalBtn = nullptr;
    QPushButton *PortableBtn = nullptr;
    QPushButton *AucunBtn = nullptr;

public slots:
    void NormalBtnClick();
    void PortableBtnClick();
    void AucunBtnClick();
    void CancelBtnClick();

private:
    void FormCreate();
    void Choose(TSavePreferences mode);

    TSavePreferences FChosenMode = spRegistre;
    bool FConfirmed = false;
    QString FSettingsFile;
};
