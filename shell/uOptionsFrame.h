#pragma once

#include "prefs/uSavePrefs.h"

#include <QFrame>
#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TWideDirectoryEdit;
class TWideFileEdit;

// A titled group of exclusive radio items. Only the user's clicks raise Click: selecting an item
// from code shows a state, it is not a choice.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;

signals:
    void Click();

private:
    QButtonGroup *FButtons;
};

// The settings page. The window that places it binds its controls to its actions: the click of
// rgPrefs, the after-dialog events of feMkvMerge, deSaveFolder and deTempFolder, the clicks of
// cbEnchainer, cbCut and cbSameFolder and the exit of EdTolerance.
class TOptionsFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TOptionsFrame(QWidget *parent = nullptr);

    QTabWidget *TntPageControl1;
    QWidget *TntTabSheet1;
    QWidget *TntTabSheet2;
    QWidget *TntTabSheet3;
    QWidget *TntTabSheet4;

    TRadioGroup *rgPrefs;
    QPlainTextEdit *Memo_Preferences;

    QLabel *TntStaticText1;
    TWideFileEdit *feMkvMerge = nullptr;
    QPlainTextEdit *memoNoFile = nullptr;
    QPlainTextEdit *TntMemo1;
    QCheckBox *cbEnchainer;
    QCheckBox *cbCut;

    QPlainTextEdit *TntMemo2 = nullptr;
    QCheckBox *cbSameFolder;
    QLabel *TntStaticText2;
    TWideDirectoryEdit *deSaveFolder = nullptr;

    QLabel *TntStaticText3;
    TWideDirectoryEdit *deTempFolder = nullptr;
    QLabel *labTolerance;
    QLineEdit *EdTolerance;

    // Shows the store in use; never counts as the user's choice.
    void gpChangeMode(TSavePreferences aMode);
    // The note shown while mkvmerge is missing names where it was looked for.
    void SetMkvmergeTried(const QString &tried);
    // The muxer notice is shown exactly when the file named in feMkvMerge does not exist.
    void TntTabSheet2Show();

signals:
    void EdToleranceExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *AddTab(const QString &caption);
    // The fields that follow the page's width.
    QList<QWidget *> WideFields() const;
    void StretchFields(QWidget *tab);
    QPlainTextEdit *AddMemo(QWidget *tab, const QRect &bounds, const QString &text);
};
