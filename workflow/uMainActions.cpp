// The window's commands and settings, and the application manager's built-in actions: names,
// captions, shortcuts, script names, switches, preference flags, defaults and help texts.
#include "workflow/uMain.h"

#include "actions/uCvActionList.h"
#include "actions/uScriptAction.h"
#include "prefs/uPreferences.h"
#include "matroska/Tolerance.h"
#include "shell/uCvAppliMan.h"

namespace {

// Builds the commands and settings of the window and the built-in actions of the application
// manager. Declarations are written as positional literals that Declare turns into action objects,
// so the literals hold nearly everything and the lines after a call set what TDeclaration has no
// field for. Commands and settings go into the list al, the application's own actions into am.
// CreateActions keeps the resulting pointers in the form's members, so it has to run before code
// that uses them.
const QString CrLf = QStringLiteral("\r\n");

// The literals below fill this by position, without field names. A field added or moved here
// shifts the values in the literals, and neighbours of the same type, such as load and prefs,
// would swap without a compiler error.
struct TDeclaration
{
    // Serves both as the constructor's name and as the Qt object name. It is read as Latin-1, so
    // it must stay free of other characters.
    const char *name;
    QString caption;
    QKeySequence shortcut;
    QString script;
    QString switchName;
    QString category;
    // Becomes ApplyWhenLoad. The settings declared below, such as SaveFolder and Tolerance, pass
    // true, while commands such as OpenFile and Fix pass false.
    bool load;
    bool prefs;
    QString variables;
    // Index of the image; -1 stands for none. For most action types a negative value leaves the
    // action's own image index untouched, but a TCheckAction receives it as it is, for both
    // states.
    int image;
    QString hint;
    QString comments;
};

// Works for the different action classes because it only touches members they share, apart from
// the TCheckAction branch. The returned pointer has the concrete type, so the caller can go on to
// set members of that class, such as MinValue.
template <class Action>
Action *Declare(TCustomCvActionList *list, const TDeclaration &d)
{
    auto *action = new Action(QLatin1String(d.name), list);
    action->setObjectName(QLatin1String(d.name));
    action->SetCaption(d.caption);
    action->setShortcut(d.shortcut);
    action->ScriptName = d.script;
    action->Switch = d.switchName;
    action->Category = d.category;
    action->ApplyWhenLoad = d.load;
    action->IncludePrefs = d.prefs;
    action->Variables = d.variables;
    action->SetHint(d.hint);
    // An empty text leaves Comments as the constructor made it. Assigning it regardless would give
    // a list holding one empty line, which is not an empty list.
    if (!d.comments.isEmpty())
        action->Comments = QStringList{d.comments};
    // Decided at compile time: for other classes this branch is discarded, so they need no
    // TrueCaption or FalseHint. An ordinary if would not compile for them.
    if constexpr (std::is_same_v<Action, TCheckAction>) {
        // Both states get the same caption, hint and image, so a check action looks alike whether
        // on or off, except for its check mark. A caller wanting two different texts has to
        // overwrite them after Declare.
        action->TrueCaption = d.caption;
        action->FalseCaption = d.caption;
        action->TrueHint = d.hint;
        action->FalseHint = d.hint;
        action->TrueImageIndex = d.image;
        action->FalseImageIndex = d.image;
        action->SetDefaultValue(false);
    } else if (d.image >= 0) {
        action->SetImageIndex(d.image);
    }
    return action;
}

// The category is independent of the list an action joins: the three Prefs actions at the end are
// in am, yet carry Corvell.
const QString Corvell = QStringLiteral("Corvell");
const QString Internal = QStringLiteral("internal");

} // namespace

// The tr() texts are fetched once, while this runs, so a translator installed later does not
// change them. ScriptName and Switch are plain literals and stay the same in every language, which
// keeps scripts independent of the interface language.
void TForm1::CreateActions()
{
    waOpenFile = Declare<TWidestringAction>(al, {
        "waOpenFile", tr("Ouvrir..."), QKeySequence(Qt::CTRL | Qt::Key_O),
        QStringLiteral("OpenFile"), QStringLiteral("o"), Corvell, false, true, QString(), 8,
        tr("Ouvrir un fichier vidéo pour l'analyser") + CrLf
            + tr("puis éventuellement le corriger."),
        QString()});
    naPasteFile = Declare<TNopeAction>(al, {
        "naPasteFile", tr("Coller"), QKeySequence(Qt::CTRL | Qt::Key_V),
        QStringLiteral("PasteFile"), QStringLiteral("v"), Corvell, false, true, QString(), 11,
        tr("Coller un fichier .mkv copié dans le gestionnaire de fichiers"), QString()});
    naAbort = Declare<TNopeAction>(al, {
        "naAbort", tr("Arrêter"), QKeySequence(Qt::Key_Escape),
        QStringLiteral("Abort"), QStringLiteral("esc"), Corvell, false, true, QString(), 5,
        tr("Interrompre l'analyse, la réparation ou le script."), QString()});
    // TDeclaration has no field for this, so it is set on the finished action.
    naAbort->Recordable = false;
    waOpenParentFolder = Declare<TWidestringAction>(al, {
        "waOpenParentFolder", tr("Ouvrir le dossier"), QKeySequence(Qt::Key_F8),
        QStringLiteral("OpenParentFolder"), QStringLiteral("p"), Corvell, false, true,
        QStringLiteral("aWidestring"), 4, tr("Ouvrir le dossier parent du fichier .mkv"),
        QString()});
    // The hint is made of two separately translated sentences joined by CrLf. Where a sentence is
    // split into adjacent literals inside one tr(), as in the next declaration, the compiler joins
    // them into a single text to translate.
    waFichiermkvmerge = Declare<TWidestringAction>(al, {
        "waFichiermkvmerge", tr("Fichier mkvmerge"), QKeySequence(),
        QStringLiteral("Fichiermkvmerge"), QStringLiteral("k"), Corvell, true, true,
        QStringLiteral("aWidestring"), -1,
        tr("Donne le chemin et le nom complet du fichier mkvmerge") + CrLf
            + tr("utile pour réparer les fichiers .mkv qui ont des discontinuités."),
        QString()});
    waSaveFolder = Declare<TWidestringAction>(al, {
        "waSaveFolder", tr("Dossier d'enregistrement"), QKeySequence(Qt::CTRL | Qt::Key_S),
        QStringLiteral("SaveFolder"), QStringLiteral("sv"), Corvell, true, true,
        QStringLiteral("aWidestring"), -1,
        tr("Indique le dossier où seront enregistrés les fichiers _fixed.mkv produits,") + CrLf
            + tr("du moins si on n'a pas demandé qu'ils le soient dans le même dossier que "
                             "le fichier original."),
        tr("Voir aussi SameFolder")});
    baSameFolder = Declare<TBooleanAction>(al, {
        "baSameFolder", tr("Même dossier"), QKeySequence(),
        QStringLiteral("SameFolder"), QStringLiteral("sf"), Corvell, true, true,
        QStringLiteral("aBoolean"), -1,
        tr("Si True, les fichiers créés seront enregistrés dans le même dossier que le "
                       "fichier .mkv d'origine"),
        QString()});
    // The default, the current value and the check mark are set separately here, and all three
    // must agree; changing only DefaultValue would leave the first state shown unchanged.
    baSameFolder->DefaultValue = true;
    baSameFolder->Value = true;
    baSameFolder->setCheckable(true);
    baSameFolder->setChecked(true);
    naFix = Declare<TNopeAction>(al, {
        "naFix", tr("Réparer"), QKeySequence(Qt::Key_F2),
        QStringLiteral("Fix"), QStringLiteral("x"), Corvell, false, false, QString(), 17,
        tr("Répare le fichier .mkv qui a été analysé en utilisant les paramètres donnés "
                       "dans SaveFolder et SameFolder"),
        QString()});
    naShowRepaired = Declare<TNopeAction>(al, {
        "naShowRepaired", tr("Afficher le fichier réparé"), QKeySequence(Qt::Key_F3),
        QStringLiteral("ShowRepaired"), QString(), Corvell, false, false, QString(), 4,
        tr("Montre le fichier réparé dans le gestionnaire de fichiers"), QString()});
    // Disabled at the start, as no repaired file exists yet to be shown.
    naShowRepaired->setEnabled(false);
    waTempFolder = Declare<TWidestringAction>(al, {
        "waTempFolder", tr("Dossier temporaire"), QKeySequence(),
        QStringLiteral("TempFolder"), QStringLiteral("tf"), Corvell, true, true,
        QStringLiteral("aWidestring"), -1,
        tr("Dossier temporaire où seront stockés les fichiers de codes temporels utiles à "
                       "mkvmerge. Ces fichiers sont effacés à la fin du processus, du moins s'il s'est "
                       "bien passé."),
        tr("Une fois l'application quittée, on peut effacer sans problème ces fichiers du "
                       "type *_track?.txt")});
    iaTolerance = Declare<TIntegerAction>(al, {
        "iaTolerance", tr("Tolérance"), QKeySequence(),
        QStringLiteral("Tolerance"), QStringLiteral("tol"), Corvell, true, true,
        QStringLiteral("aInteger"), -1,
        tr("Écart de temps entre deux images accepté avant de considérer que c'est un gap, en millisecondes"),
        tr("En standard c'est 500. Éviter de descendre en-dessous de 100 sinon beaucoup de "
                       "petits artefacts seront considérés comme des gaps, ce qui fera un grand nombre "
                       "de corrections dont l'accumulation peut être gênante.")});
    // Default and starting value are the same 500 milliseconds that the comment text quotes to the
    // user; change all three together. The lower bound comes from MinimumTolerance rather than a
    // number repeated here.
    iaTolerance->DefaultValue = 500;
    iaTolerance->Value = 500;
    iaTolerance->MinValue = MinimumTolerance;
    baEnchainer = Declare<TBooleanAction>(al, {
        "baEnchainer", tr("Enchaîner la réparation"), QKeySequence(),
        QStringLiteral("Enchainer"), QStringLiteral("e"), Corvell, true, true,
        QStringLiteral("aBoolean"), -1,
        tr("Si True alors la réparation du fichier mkv commence automatiquement après "
                       "l'analyse sans intervention de l'utilisateur"),
        QString()});
    // No DefaultValue or Value is given here, unlike baSameFolder and baCut, so this setting
    // starts with whatever its class provides.
    baEnchainer->SetAutoCheck(true);
    // The member is baCut, but the object name is baCouper and the script name Couper. A lookup by
    // name must use those, and renaming them would break scripts that mention Couper.
    baCut = Declare<TBooleanAction>(al, {
        "baCouper", tr("Couper aux gaps"), QKeySequence(),
        QStringLiteral("Couper"), QStringLiteral("c"), Corvell, true, true,
        QStringLiteral("aBoolean"), -1,
        tr("Si True, la réparation coupe le fichier aux gaps à partir du cluster qui les précède, "
           "ce qui perd des images ; sinon elle recolle les images de part et d'autre de chaque gap "
           "sans en perdre aucune"),
        tr("Par défaut (False) aucune image n'est perdue : seul le temps vide est retiré, le son "
           "restant synchronisé.")});
    // False means that the images on both sides of a gap are joined and none is lost; cutting from
    // the preceding cluster has to be asked for.
    baCut->DefaultValue = false;
    baCut->Value = false;
    baCut->setCheckable(true);

    caScript = Declare<TCheckAction>(am, {
        "caScript", tr("Scripts"), QKeySequence(Qt::Key_F12),
        QStringLiteral("Script"), QStringLiteral("s"), Internal, false, false,
        QStringLiteral("fDoTrue"), 2, tr("Affiche ou masque la page des scripts"), QString()});
    caHelp = Declare<TCheckAction>(am, {
        "caHelp", tr("Aide"), QKeySequence(Qt::Key_F1),
        QStringLiteral("Help"), QStringLiteral("h"), Internal, false, false,
        QStringLiteral("fDoTrue"), 7, tr("Affiche ou masque la page d'aide"), QString()});
    caAbout = Declare<TCheckAction>(am, {
        "caAbout", tr("À propos"), QKeySequence(Qt::Key_F11),
        QStringLiteral("About"), QStringLiteral("b"), Internal, false, false,
        QStringLiteral("fDoTrue"), 0,
        tr("Affiche ou masque la page « À propos » qui donne des informations sur "
                       "l'application"),
        QString()});
    caOptions = Declare<TCheckAction>(am, {
        "caOptions", tr("Options"), QKeySequence(Qt::Key_F10),
        QStringLiteral("Options"), QStringLiteral("r"), Internal, false, false,
        QStringLiteral("fDoTrue"), 1, tr("Affiche ou masque la page des réglages"),
        tr("Les réglages sont parfois aussi appelés Options ou Préférences.")});
    // The script name is the French Quitter, while its neighbours use English words such as Help
    // and About.
    naQuit = Declare<TNopeAction>(am, {
        "naQuit", tr("Quitter"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        QStringLiteral("Quitter"), QStringLiteral("q"), Internal, false, false, QString(), 3,
        tr("Quitter l'application"), QString()});
    naEMail = Declare<TNopeAction>(am, {
        "naEMail", tr("Courriel"), QKeySequence(Qt::ALT | Qt::Key_F5),
        QStringLiteral("EMail"), QStringLiteral("em"), Internal, false, true, QString(), -1,
        tr("Préparer l'envoi d'un courriel à Corvell"), QString()});
    naHomePage = Declare<TNopeAction>(am, {
        "naHomePage", QStringLiteral("Web"), QKeySequence(Qt::ALT | Qt::Key_F6),
        QStringLiteral("HomePage"), QStringLiteral("hp"), Internal, false, true, QString(), -1,
        tr("Affiche la page web d'accueil de l'application"),
        tr("Utilise votre navigateur par défaut.")});
    // Has no hint, shortcut or switch and shows its own name as caption, yet both load and prefs
    // are true: it carries a stored rectangle rather than a command to pick.
    raFormSave = Declare<TRectAction>(am, {
        "raFormSave", QStringLiteral("raFormSave"), QKeySequence(),
        QStringLiteral("FormSave"), QString(), Internal, true, true, QString(), -1, QString(),
        QString()});
    // This action and the two after it choose what happens to the preferences on quitting. All
    // three pass false for load and prefs, unlike the settings above.
    naPrefsIni = Declare<TNopeAction>(am, {
        "naPrefsIni", QStringLiteral("PrefsIni"), QKeySequence(Qt::ALT | Qt::Key_I),
        QStringLiteral("PrefsIni"), QStringLiteral("pi"), Corvell, false, false, QString(), -1,
        tr("Sauve les Préférences dans un fichier ini en quittant"),
        tr("Cela rend l'application portable")});
    naPrefsNone = Declare<TNopeAction>(am, {
        "naPrefsNone", QStringLiteral("PrefsNone"), QKeySequence(Qt::ALT | Qt::Key_N),
        QStringLiteral("PrefsNone"), QStringLiteral("pn"), Corvell, false, false, QString(), -1,
        tr("Ne sauve pas les Préférences en quittant"),
        tr("Aucune confirmation ne sera demandée")});
    // The path replaces %1 after translation, so the text looked up stays constant and a
    // translation must keep the %1. The path is worked out once, when the action is created.
    naPrefsReg = Declare<TNopeAction>(am, {
        "naPrefsReg", QStringLiteral("PrefsReg"), QKeySequence(Qt::ALT | Qt::Key_R),
        QStringLiteral("PrefsReg"), QStringLiteral("pr"), Corvell, false, false, QString(), -1,
        tr("Sauve les Préférences dans vos réglages utilisateur (%1) en quittant.")
            .arg(TCorvellPreferences::SettingsFileOf(QStringLiteral("Timeweld"))),
        tr("C'est le mode normal")});
}
