/*
 * Builds the settings page on fixed positions and keeps its state in its controls; it stores no
 * setting itself. TRadioGroup gives its buttons their item index as id, so the same number serves
 * for what the user picks and for what gpChangeMode selects. The wide fields take their designed
 * width as a minimum and are stretched by the event filter when their tab is resized. The same
 * filter refreshes the missing-mkvmerge note when its tab is shown, and turns a real loss of focus
 * on EdTolerance into EdToleranceExit.
 */
#include "shell/uOptionsFrame.h"

#include "controls/ReadableColors.h"
#include "controls/uWideFileCtrl.h"
#include "prefs/uPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QColor Maroon(0x80, 0x00, 0x00);

// Filling has to be switched on as well: a plain child widget does not paint its background by
// default, and the new colour would not show.
void SetBackground(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The page's light tint where the palette's text reads on it, else the palette's window colour.
QColor PageColor(const QPalette &palette)
{
    const QColor midlight = palette.color(QPalette::Midlight);
    return ContrastRatio(midlight, palette.color(QPalette::WindowText)) >= MinimumTextContrast
        ? midlight : palette.color(QPalette::Window);
}

// Edits draw with the Text role and labels with WindowText, so setting both serves either kind of
// widget.
void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void SetFontStyle(QWidget *widget, bool bold, bool italic)
{
    QFont font = widget->font();
    font.setBold(bold);
    font.setItalic(italic);
    widget->setFont(font);
}

// Texts are laid out in the design's pixels; a font that runs wider here must not cut them.
void FitWidth(QWidget *widget)
{
    // The height stays as designed and the width only grows: a 121-pixel label whose text needs
    // 150 becomes 150, one that needs 90 stays at 121.
    widget->resize(qMax(widget->width(), widget->sizeHint().width()), widget->height());
}

void SetUpChooser(TWideDialogEdit *edit, const QRect &bounds)
{
    edit->setGeometry(bounds);
    edit->setFrameShape(QFrame::Box);
    edit->setLineWidth(1);
    edit->SetButtonWidth(21);
    edit->SetHideSelection(true);
}

// The field is left only when another control takes the focus: switching to another window or
// opening the field's own menu keeps it, and would otherwise apply and record its value again.
bool LeavesTheField(const QEvent *event)
{
    // The cast is valid for focus events only; eventFilter tests for FocusOut before it calls
    // this.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        // The id is the item's position counted from 0, which ItemIndex, SetItemIndex and
        // gpChangeMode rely on.
        FButtons->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked comes from the user's clicks only, never from setChecked.
    connect(FButtons, &QButtonGroup::idClicked, this, &TRadioGroup::Click);
}

int TRadioGroup::ItemIndex() const
{
    // Gives -1 while no button is checked.
    return FButtons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index with no button, such as 3 in a group of three, changes nothing. setChecked releases
    // the previous button because a button group is exclusive by default.
    if (QAbstractButton *button = FButtons->button(index))
        button->setChecked(true);
}

int TRadioGroup::Count() const
{
    return int(FButtons->buttons().size());
}

TOptionsFrame::TOptionsFrame(QWidget *parent)
    : QFrame(parent)
{
    resize(665, 345);
    // The frame takes this colour as its Window role first, because AddMemo reads that role for
    // the memos. Calling PageColor again later on the changed palette gives the same colour:
    // either midlight still passes, or Window already holds the fallback.
    SetBackground(this, QPalette::Window, PageColor(palette()));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(15);
    setFont(arial);

    TntPageControl1 = new QTabWidget(this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(TntPageControl1);

    TntTabSheet1 = AddTab(tr("Préférences"));
    rgPrefs = new TRadioGroup(tr("Sauver les préférences en quittant"),
                              {tr("Mode normal (réglages utilisateur)"),
                               tr("Mode portable (clé USB)"),
                               tr("Ne pas enregistrer en quittant")},
                              TntTabSheet1);
    rgPrefs->setGeometry(329, 16, 232, 113);
    // The title is drawn in the frame's top line, which its size hint does not widen.
    rgPrefs->resize(qMax(rgPrefs->width(), rgPrefs->fontMetrics().horizontalAdvance(rgPrefs->title()) + 32),
                    rgPrefs->height());
    // The enum's value is used as the item index, so the three captions above must stay in the
    // enum's order.
    rgPrefs->SetItemIndex(spRegistre);
    rgPrefs->setToolTip(tr("Indiquer où les préférences seront conservées pour que vous "
                                       "les retrouviez au prochain démarrage."));
    Memo_Preferences = AddMemo(
        TntTabSheet1, QRect(24, 16, 281, 129),
        tr("\nIndiquez si vos préférences doivent être enregistrées dans vos réglages utilisateur (%1) "
           "ou dans un fichier ini (ce qui rend l'application portable) de telle "
           "sorte que vous les retrouviez au prochain lancement.\n")
            .arg(TCorvellPreferences::SettingsFileOf(QStringLiteral("Timeweld"))));
    // The viewport paints the text area, so the colour goes there and not on the memo.
    SetBackground(Memo_Preferences->viewport(), QPalette::Base, PageColor(palette()));
    SetFontStyle(Memo_Preferences, false, true);

    TntTabSheet2 = AddTab(QStringLiteral("MKVmerge"));
    // Installed while the tab is still empty. StretchFields skips null pointers, and the class
    // starts the wide fields at nullptr for that.
    TntTabSheet2->installEventFilter(this);
    TntStaticText1 = new QLabel(tr("Fichier mkvmerge"), TntTabSheet2);
    TntStaticText1->setGeometry(16, 14, 121, 21);
    feMkvMerge = new TWideFileEdit(TntTabSheet2);
    SetUpChooser(feMkvMerge, QRect(16, 37, 409, 21));
    feMkvMerge->SetFilter(tr("mkvmerge (mkvmerge);;Tous les fichiers (*)"));
    feMkvMerge->SetFilterIndex(1);
    memoNoFile = AddMemo(TntTabSheet2, QRect(24, 72, 617, 65), QString());
    SetMkvmergeTried(QString());
    // AddMemo paints the memo in the Window colour, so the text colour is worked out against that
    // same colour.
    SetTextColor(memoNoFile, ReadableOn(Maroon, palette().color(QPalette::Window)));
    SetFontStyle(memoNoFile, true, true);
    TntMemo1 = AddMemo(TntTabSheet2, QRect(32, 144, 281, 81),
                       tr("Cochez la case ci-dessous si vous voulez que la réparation du fichier "
                                      "soit enchaînée avec l'analyse des gaps, sans intervention de "
                                      "l'utilisateur."));
    SetBackground(TntMemo1->viewport(), QPalette::Base, PageColor(palette()));
    SetFontStyle(TntMemo1, false, true);
    cbEnchainer = new QCheckBox(tr("Enchaîner la réparation"), TntTabSheet2);
    cbEnchainer->setGeometry(32, 232, 409, 17);
    cbCut = new QCheckBox(tr("Couper aux gaps au lieu de recoller (des images sont perdues)"),
                             TntTabSheet2);
    cbCut->setObjectName(QStringLiteral("cbCouper"));
    cbCut->setGeometry(32, 256, 457, 17);

    TntTabSheet3 = AddTab(tr("Enregistrer"));
    TntMemo2 = AddMemo(TntTabSheet3, QRect(16, 24, 609, 113),
                       tr("Le fichier corrigé aura le même nom que l'original mais avec une "
                                      "extension _fixed.mkv .\n"
                                      "Le fichier original ne sera pas touché.\n"
                                      "\n"
                                      "Indiquez ici si ce fichier corrigé doit être créé dans le même dossier "
                                      "que le fichier original, ce qui est la solution par défaut, ou sinon "
                                      "dans quel dossier."));
    SetFontStyle(TntMemo2, false, true);
    cbSameFolder = new QCheckBox(tr("Créer les fichiers mkv corrigés dans le même dossier que "
                                                "l'original"),
                                 TntTabSheet3);
    cbSameFolder->setGeometry(32, 152, 457, 17);
    TntStaticText2 = new QLabel(tr("Sinon précisez dans quel dossier les enregistrer:"), TntTabSheet3);
    TntStaticText2->setGeometry(32, 182, 321, 21);
    deSaveFolder = new TWideDirectoryEdit(TntTabSheet3);
    SetUpChooser(deSaveFolder, QRect(32, 205, 417, 21));
    deSaveFolder->SetCanCreateNew(false);

    TntTabSheet4 = AddTab(tr("Avancé"));
    TntStaticText3 = new QLabel(tr("Dossier pour enregistrer les fichiers temporaires"), TntTabSheet4);
    TntStaticText3->setGeometry(24, 30, 318, 21);
    deTempFolder = new TWideDirectoryEdit(TntTabSheet4);
    SetUpChooser(deTempFolder, QRect(24, 53, 417, 21));
    deTempFolder->SetCanCreateNew(false);
    labTolerance = new QLabel(tr("Tolérance en millisecondes"), TntTabSheet4);
    labTolerance->setGeometry(32, 128, 140, 17);
    // The validator below allows at most nine digits, so the largest value, 999999999, stays under
    // the 32-bit limit of 2147483647. It also accepts an empty field, which code reading the value
    // must expect.
    EdTolerance = new QLineEdit(QStringLiteral("EdTolerance"), TntTabSheet4);
    EdTolerance->setGeometry(32, 152, 145, 25);
    // Digits only: a letter typed is refused at once rather than when the field is left.
    EdTolerance->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), EdTolerance));
    EdTolerance->installEventFilter(this);

    for (QWidget *text : std::initializer_list<QWidget *>{rgPrefs, TntStaticText1, cbEnchainer, cbCut, cbSameFolder,
                                                          TntStaticText2, TntStaticText3, labTolerance})
        FitWidth(text);
    // The wide fields follow the page's width, never narrower than designed.
    for (QWidget *field : WideFields())
        field->setMinimumWidth(field->width());
    for (QWidget *tab : {TntTabSheet1, TntTabSheet3, TntTabSheet4})
        tab->installEventFilter(this);
    TntPageControl1->setCurrentIndex(0);
}

QWidget *TOptionsFrame::AddTab(const QString &caption)
{
    auto *tab = new QWidget;
    TntPageControl1->addTab(tab, caption);
    return tab;
}

QList<QWidget *> TOptionsFrame::WideFields() const
{
    // A field added here needs a nullptr start in the class, and it must be a direct child of its
    // tab, since StretchFields picks fields by parent.
    return {feMkvMerge, memoNoFile, TntMemo2, deSaveFolder, deTempFolder};
}

// With a tab 665 wide, feMkvMerge at x 16 becomes 665 - 16 - 24 = 625 wide. On a tab of 400 the
// sum gives 360, but resize respects the minimum width of 409 set in the constructor.
void TOptionsFrame::StretchFields(QWidget *tab)
{
    constexpr int RightMargin = 24;
    for (QWidget *field : WideFields()) {
        if (field && field->parentWidget() == tab)
            field->resize(tab->width() - field->x() - RightMargin, field->height());
    }
}

QPlainTextEdit *TOptionsFrame::AddMemo(QWidget *tab, const QRect &bounds, const QString &text)
{
    auto *memo = new QPlainTextEdit(text, tab);
    memo->setGeometry(bounds);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->document()->setDocumentMargin(2);
    // A text to read, not a field to fill: the page's own colour, no caret, no focus.
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    SetBackground(memo->viewport(), QPalette::Base, palette().color(QPalette::Window));
    return memo;
}

void TOptionsFrame::SetMkvmergeTried(const QString &tried)
{
    // An empty argument leaves the sentence without brackets, while "/opt/bin" makes it read
    // "trouvé (/opt/bin)".
    memoNoFile->setPlainText(tr("Le fichier mkvmerge n'a pas été trouvé%1. Installez-le avec « apt install "
                                "mkvtoolnix », ou copiez-le dans un dossier de votre système et indiquez "
                                "ici son emplacement.")
                                 .arg(tried.isEmpty() ? QString() : QStringLiteral(" (") + tried + QLatin1Char(')')));
}

void TOptionsFrame::gpChangeMode(TSavePreferences aMode)
{
    // A value outside the three listed leaves the selection alone.
    switch (aMode) {
    case spRegistre:
    case spPortable:
    case spNone:
        rgPrefs->SetItemIndex(int(aMode));
        break;
    }
}

void TOptionsFrame::TntTabSheet2Show()
{
    // isFile is also false for an empty field and for a folder, so the note shows then too. A
    // relative name is looked up from the current directory, not along PATH.
    memoNoFile->setVisible(!QFileInfo(feMkvMerge->TntEdit()->text()).isFile());
}

bool TOptionsFrame::eventFilter(QObject *watched, QEvent *event)
{
    // indexOf gives -1 for a widget that is not a page, so a resize of EdTolerance is left out
    // here.
    if (event->type() == QEvent::Resize && watched->isWidgetType()
        && TntPageControl1->indexOf(static_cast<QWidget *>(watched)) >= 0)
        StretchFields(static_cast<QWidget *>(watched));
    // The note is worked out at each showing of the tab, so a file installed or removed in the
    // meantime is noticed on the next visit.
    if (watched == TntTabSheet2 && event->type() == QEvent::Show)
        TntTabSheet2Show();
    else if (watched == EdTolerance && event->type() == QEvent::FocusOut && LeavesTheField(event))
        emit EdToleranceExit();
    // Nothing is consumed here: the watched widget handles the event afterwards, so
    // EdToleranceExit is raised before the line edit processes its own loss of focus.
    return QFrame::eventFilter(watched, event);
}
