/*
 * Builds a fixed-size dialog with an explanatory text above three buttons, and records which one
 * was clicked. The button handlers go through Choose, which stores the mode and the confirmation
 * before closing the dialog. The texts depend on the settings file name, so they are filled in
 * once at construction and again whenever that name changes. A caller reads Confirmed first and
 * ChosenMode only when it is true.
 */
#include "prefs/uSavePrefs.h"

#include "controls/uLinkEdit.h"

#include <QPushButton>
#include <QStyle>

namespace {

const QColor kNavy(0, 0, 128);

// The caption stays empty here, as FormCreate supplies it. The parent owns the button and deletes
// it.
QPushButton *makeButton(QWidget *parent, QStyle::StandardPixmap picture, const QRect &geometry)
{
    auto *button = new QPushButton(parent->style()->standardIcon(picture), QString(), parent);
    button->setGeometry(geometry);
    button->setIconSize(QSize(24, 24));
    return button;
}

}

TSavePrefsForm::TSavePrefsForm(QWidget *parent)
    : QDialog(parent)
{
    // Children are placed by absolute pixels without a layout, so the window size is fixed to
    // match: the buttons end at 286 + 60 = 346 of 364.
    setFixedSize(551, 364);
    move(315, 188);
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(14);
    setFont(dialogFont);

    LinkEdit1 = new TLinkEdit(this);
    LinkEdit1->setGeometry(39, 20, 464, 247);
    LinkEdit1->setFrameStyle(QFrame::NoFrame);
    QPalette linkPalette = LinkEdit1->palette();
    // With the frame removed and the base colour taken from the dialog's buttons, the read-only
    // text looks like a label, not an input field.
    linkPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    LinkEdit1->setPalette(linkPalette);
    QFont linkFont(QStringLiteral("Arial"));
    linkFont.setPixelSize(20);
    LinkEdit1->setFont(linkFont);
    LinkEdit1->setReadOnly(true);
    LinkEdit1->SetUrlColor(kNavy);
    LinkEdit1->SetMailColor(kNavy);
    LinkEdit1->SetLinkColor(kNavy);
    LinkEdit1->SetUseInternalCursor(false);

    NormalBtn = makeButton(this, QStyle::SP_DriveHDIcon, QRect(39, 286, 120, 60));
    PortableBtn = makeButton(this, QStyle::SP_DriveFDIcon, QRect(207, 286, 119, 60));
    AucunBtn = makeButton(this, QStyle::SP_DialogDiscardButton, QRect(374, 286, 120, 60));

    connect(NormalBtn, &QPushButton::clicked, this, &TSavePrefsForm::NormalBtnClick);
    connect(PortableBtn, &QPushButton::clicked, this, &TSavePrefsForm::PortableBtnClick);
    connect(AucunBtn, &QPushButton::clicked, this, &TSavePrefsForm::AucunBtnClick);

    // Has to come after the text field and all three buttons exist, since it uses each of those
    // pointers.
    FormCreate();
}

void TSavePrefsForm::SetSettingsFile(const QString &file)
{
    FSettingsFile = file;
    FormCreate();
}

// Sets every text from scratch, so it can run again at any time.
void TSavePrefsForm::FormCreate()
{
    const QString userSettings = tr("vos réglages utilisateur");
    // Without a file name the texts speak of the user's settings in general; with one, the normal
    // button's tooltip names the file, and the main text gives both, separated by a comma.
    const QString normalPlace = FSettingsFile.isEmpty() ? userSettings : tr("le fichier %1").arg(FSettingsFile);
    LinkEdit1->SetRichText(tr("<br><size 10><i>Voulez-vous enregistrer vos préférences pour pouvoir les retrouver au prochain lancement?"
        "<br><br>Cliquez sur votre choix:</i><br><br>"
        "* soit pour les enregistrer dans %1 (mode normal).<br>"
        "* soit pour les enregistrer dans un fichier ini (mode portable).<br>"
        "* soit pour ne pas les enregistrer. Dans ce cas, elles seront perdues et les valeurs par défaut "
        "seront chargées lors du prochain lancement.<br></size>").arg(
        FSettingsFile.isEmpty() ? userSettings : userSettings + QStringLiteral(", ") + normalPlace));
    NormalBtn->setText(tr("Normal"));
    NormalBtn->setToolTip(tr("Enregistre les préférences dans %1.\n"
                             "Si un fichier ini existait, il est supprimé.").arg(normalPlace));
    PortableBtn->setText(tr("Portable"));
    PortableBtn->setToolTip(tr("Enregistre les préférences dans un fichier ini.\n"
                               "Efface les valeurs contenues dans %1.")
                                .arg(FSettingsFile.isEmpty() ? userSettings : FSettingsFile));
    AucunBtn->setText(tr("Aucun"));
    AucunBtn->setToolTip(tr("Quitte sans enregistrer les préférences.\n"
                            "Si elles existaient dans un fichier ini ou dans vos réglages utilisateur,\n"
                            "elles sont effacées."));
}

void TSavePrefsForm::NormalBtnClick()
{
    Choose(spRegistre);
}

void TSavePrefsForm::PortableBtnClick()
{
    Choose(spPortable);
}

void TSavePrefsForm::AucunBtnClick()
{
    Choose(spNone);
}

// Clears the confirmation, so an earlier choice in the same dialog no longer counts. FChosenMode
// keeps its last value.
void TSavePrefsForm::CancelBtnClick()
{
    FConfirmed = false;
    reject();
}

void TSavePrefsForm::Choose(TSavePreferences mode)
{
    // Both fields are set before accept(), which closes the dialog and emits its signals, so a
    // handler of those already sees the choice. FChosenMode starts as spRegistre, a real mode, and
    // so cannot show by itself that a choice was made.
    FChosenMode = mode;
    FConfirmed = true;
    accept();
}
