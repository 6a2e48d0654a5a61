<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="fr">
<context>
    <name>TAnalyseFichierMKV</name>
    <message>
        <source>La mémoire a manqué.</source>
        <translation>Memory ran out.</translation>
    </message>
    <message>
        <source>L&apos;analyse ne contient pas les codes temporels des images : analysez de nouveau le fichier.</source>
        <translation>The analysis holds no frame timestamps: analyse the file again.</translation>
    </message>
    <message>
        <source>Le fichier %1 a changé depuis son analyse : analysez-le de nouveau.</source>
        <translation>The file %1 changed since it was analysed: analyse it again.</translation>
    </message>
    <message>
        <source>Le dossier temporaire %1 n&apos;est pas un dossier privé de l&apos;utilisateur.</source>
        <translation>The temporary folder %1 is not a private folder of this user.</translation>
    </message>
    <message>
        <source>Le dossier de destination %1 n&apos;est pas accessible en écriture.</source>
        <translation>The output folder %1 cannot be written.</translation>
    </message>
    <message>
        <source>La réparation a été interrompue.</source>
        <translation>The repair was interrupted.</translation>
    </message>
    <message>
        <source>mkvmerge n&apos;a pas pu être lancé (%1).</source>
        <translation>mkvmerge could not be started (%1).</translation>
    </message>
    <message>
        <source>s&apos;est arrêté anormalement</source>
        <translation>ended abnormally</translation>
    </message>
    <message>
        <source>s&apos;est terminé avec le statut %1</source>
        <translation>ended with status %1</translation>
    </message>
    <message>
        <source>Le fichier %1 a changé pendant sa lecture par mkvmerge : rien n&apos;a été écrit.</source>
        <translation>The file %1 changed while mkvmerge read it: nothing was written.</translation>
    </message>
    <message>
        <source>Le fichier réparé n&apos;a pas pu être renommé en %1.</source>
        <translation>The repaired file could not be given its name %1.</translation>
    </message>
    <message>
        <source>Pas assez de place libre dans %1 : %2 Mo libres, %3 Mo nécessaires.</source>
        <translation>Not enough free space in %1: %2 MB free, %3 MB needed.</translation>
    </message>
    <message>
        <source>La copie de %1 faite par mkvmerge ne peut pas être analysée (%2).</source>
        <translation>The copy of %1 that mkvmerge made cannot be analysed (%2).</translation>
    </message>
    <message>
        <source>Le fichier de codes temporels %1 n&apos;a pas pu être écrit.</source>
        <translation>The timestamp file %1 could not be written.</translation>
    </message>
    <message>
        <source>Les chapitres ne peuvent pas être déplacés : %1</source>
        <translation>The chapters cannot be moved: %1</translation>
    </message>
    <message>
        <source>Le fichier écrit par mkvmerge %1</source>
        <translation>The file mkvmerge wrote %1</translation>
    </message>
    <message>
        <source>n&apos;est pas un fichier Matroska lisible (%1).</source>
        <translation>cannot be read as Matroska (%1).</translation>
    </message>
    <message>
        <source>a encore un gap au-delà de la tolérance : la coupe ne se fait qu&apos;aux images clés. Décochez l&apos;option Couper pour refermer les gaps sans couper.</source>
        <translation>still has a gap over the tolerance: the cut splits only at key frames. Uncheck the Cut option to close the gaps without cutting.</translation>
    </message>
    <message>
        <source>n&apos;est pas au format WebM.</source>
        <translation>is not WebM.</translation>
    </message>
    <message>
        <source>a %1 pistes au lieu de %2.</source>
        <translation>has %1 tracks instead of %2.</translation>
    </message>
    <message>
        <source>a %1 images dans la piste %2 au lieu de %3.</source>
        <translation>has %1 frames in track %2 instead of %3.</translation>
    </message>
    <message>
        <source>a des images de la piste %1 les unes sur les autres.</source>
        <translation>has frames of track %1 on one another.</translation>
    </message>
    <message>
        <source>a l&apos;image %1 de la piste %2 à %3 au lieu de %4.</source>
        <translation>has frame %1 of track %2 at %3 instead of %4.</translation>
    </message>
    <message>
        <source>déclare %1 ns par image dans la piste %2 au lieu de %3.</source>
        <translation>declares %1 ns a frame in track %2 instead of %3.</translation>
    </message>
    <message>
        <source>n&apos;a pas ses chapitres avec le contenu qu&apos;ils marquent.</source>
        <translation>has its chapters elsewhere than the content they mark.</translation>
    </message>
    <message>
        <source>se termine à %1 au lieu de %2.</source>
        <translation>ends at %1 instead of %2.</translation>
    </message>
    <message>
        <source>Copie partagée de l&apos;original, dont seuls les temps ont été réécrits (%1 octets).</source>
        <translation>A clone of the original, with only its times rewritten (%1 bytes).</translation>
    </message>
    <message>
        <source>Copie de l&apos;original, dont seuls les temps ont été réécrits (%1 octets).</source>
        <translation>A copy of the original, with only its times rewritten (%1 bytes).</translation>
    </message>
    <message>
        <source>Copie réécrite par mkvmerge, dont les temps ont ensuite été réécrits (%1 octets).</source>
        <translation>A copy written by mkvmerge, then with its times rewritten (%1 bytes).</translation>
    </message>
    <message>
        <source>Écrit par mkvmerge avec les codes temporels de chaque image.</source>
        <translation>Written by mkvmerge with every frame&apos;s timestamp.</translation>
    </message>
    <message>
        <source>La copie faite par mkvmerge n&apos;a pas la piste %1, qui a %2 images : rien n&apos;a été écrit.</source>
        <translation>mkvmerge&apos;s copy lacks track %1, which holds %2 frames: nothing was written.</translation>
    </message>
    <message>
        <source>La copie faite par mkvmerge a %1 des %2 images de la piste %3 : rien n&apos;a été écrit.</source>
        <translation>mkvmerge&apos;s copy holds %1 of the %2 frames of track %3: nothing was written.</translation>
    </message>
    <message>
        <source>Le fichier %1 n&apos;a pas pu être copié : %2</source>
        <translation>%1 could not be copied: %2</translation>
    </message>
    <message>
        <source>Le fichier %1 a changé pendant sa copie : rien n&apos;a été écrit.</source>
        <translation>%1 changed while it was copied: nothing was written.</translation>
    </message>
    <message>
        <source>La copie n&apos;a pas pu être corrigée : %1</source>
        <translation>The copy could not be patched: %1</translation>
    </message>
    <message>
        <source>mkvmerge n&apos;a gardé aucune piste de %1 (%2) : rien n&apos;a été écrit.</source>
        <translation>mkvmerge kept none of the tracks of %1 (%2): nothing was written.</translation>
    </message>
    <message>
        <source>La copie corrigée diffère de %1 ailleurs que dans ses champs de temps.</source>
        <translation>The patched copy differs from %1 elsewhere than in its time fields.</translation>
    </message>
</context>
<context>
    <name>TCorvellPreferences</name>
    <message>
        <source>Enregistrement des préférences de %1</source>
        <translation>Saving the preferences of %1</translation>
    </message>
    <message>
        <source>
Les préférences restent enregistrées comme avant.</source>
        <translation>
The preferences stay saved as before.</translation>
    </message>
    <message>
        <source>Les préférences de %1 dépassent %2 Mo : elles sont ignorées et les valeurs par défaut sont utilisées.</source>
        <translation>The preferences of %1 are over %2 MB: they are ignored and the defaults are used.</translation>
    </message>
    <message>
        <source>Les préférences n&apos;ont pas pu être enregistrées dans %1.</source>
        <translation>The preferences could not be saved in %1.</translation>
    </message>
</context>
<context>
    <name>TCvAppliMan</name>
    <message>
        <source>Cliquez pour fermer cette page<byte value="xd"/>
et retourner à l&apos;application</source>
        <translation>Click to close this page<byte value="xd"/>
and go back to the application</translation>
    </message>
    <message>
        <source>Tapez %1 pour quitter cette page ou &lt;link %2&gt;cliquez ici&lt;/link&gt;.</source>
        <translation>Press %1 to leave this page or &lt;link %2&gt;click here&lt;/link&gt;.</translation>
    </message>
    <message>
        <source>Fr</source>
        <translation>En</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>A propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Frame Personnalisée</source>
        <translation>Custom frame</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Il utilise </source>
        <translation>It uses </translation>
    </message>
    <message>
        <source>Ouvrir le site web </source>
        <translation>Open the web site </translation>
    </message>
    <message>
        <source>Envoyer un e-mail à </source>
        <translation>Send an e-mail to </translation>
    </message>
    <message>
        <source>A propos de %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>visitez la &lt;url %1&gt;homepage&lt;/url&gt; ou </source>
        <translation>visit the &lt;url %1&gt;home page&lt;/url&gt; or </translation>
    </message>
    <message>
        <source>documentation</source>
        <translation>documentation</translation>
    </message>
    <message>
        <source> Pour signaler des bugs ou faire des suggestions, intervenez sur le &lt;url %1&gt;forum &lt;/url&gt;de %2.</source>
        <translation> To report bugs or make suggestions, post on the &lt;url %1&gt;forum &lt;/url&gt;of %2.</translation>
    </message>
    <message>
        <source>Le Programme %1 a été écrit par &lt;b&gt;%2&lt;/b&gt;. %3Sa dernière mise à jour a été faite le %4. &lt;br&gt;&lt;br&gt;Pour avoir de l&apos;aide sur son utilisation ou obtenir des mises à jour, %5parcourez la %6 de %7.%8&lt;/Font&gt;</source>
        <translation>The program %1 was written by &lt;b&gt;%2&lt;/b&gt;. %3It was last updated on %4. &lt;br&gt;&lt;br&gt;For help with using it or to get updates, %5read the %6 of %7.%8&lt;/Font&gt;</translation>
    </message>
    <message>
        <source>Afficher la page d&apos;aide</source>
        <translation>Show the help page</translation>
    </message>
    <message>
        <source>Ouvrir la documentation </source>
        <translation>Open the documentation </translation>
    </message>
</context>
<context>
    <name>TCvSwitch</name>
    <message>
        <source>Switch inconnu : %1</source>
        <translation>Unknown switch: %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Visitez le site web de Corvell</source>
        <translation>Visit Corvell&apos;s web site</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Veuillez patienter pendant l&apos;analyse du fichier&lt;br&gt;&lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;Please wait while the file is analysed&lt;br&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Une &lt;color Maroon&gt;erreur&lt;/color&gt; s&apos;est produite lors de l&apos;analyse du fichier &lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;An &lt;color Maroon&gt;error&lt;/color&gt; occurred while analysing the file &lt;b&gt;</translation>
    </message>
    <message>
        <source>L&apos;analyse a été interrompue par l&apos;utilisateur.</source>
        <translation>The analysis was stopped by the user.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Veuillez patienter pendant la création du fichier&lt;br&gt;&lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;Please wait while the file is created&lt;br&gt;&lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Le fichier &lt;link dest&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;The file &lt;link dest&gt;</translation>
    </message>
    <message>
        <source>La réparation a été interrompue par l&apos;utilisateur.</source>
        <translation>The repair was stopped by the user.</translation>
    </message>
    <message>
        <source>Coller le fichier </source>
        <translation>Paste the file </translation>
    </message>
    <message>
        <source> depuis le presse-papiers</source>
        <translation> from the clipboard</translation>
    </message>
    <message>
        <source>Il n&apos;y a pas de fichier .mkv dans le presse-papiers</source>
        <translation>There is no .mkv file in the clipboard</translation>
    </message>
    <message>
        <source>Ouvrir le dossier parent du fichier .mkv</source>
        <translation>Open the folder of the .mkv file</translation>
    </message>
    <message>
        <source>Aucun fichier .mkv n&apos;a été ouvert.</source>
        <translation>No .mkv file has been opened.</translation>
    </message>
    <message>
        <source>Aucun fichier récent</source>
        <translation>No recent file</translation>
    </message>
    <message>
        <source>Vous pouvez aussi cliquer ici pour ouvrir un fichier</source>
        <translation>You can also click here to open a file</translation>
    </message>
    <message>
        <source>Vous pouvez aussi cliquer ici pour coller le fichier </source>
        <translation>You can also click here to paste the file </translation>
    </message>
    <message>
        <source> depuis le presse-papiers.</source>
        <translation> from the clipboard.</translation>
    </message>
    <message>
        <source>Vous pouvez aussi interrompre l&apos;analyse en cliquant ici.</source>
        <translation>You can also stop the analysis by clicking here.</translation>
    </message>
    <message>
        <source>Vous pouvez aussi lancer la réparation en cliquant ici.</source>
        <translation>You can also start the repair by clicking here.</translation>
    </message>
    <message>
        <source>Cliquez pour accéder au dossier du fichier mkvmerge.</source>
        <translation>Click to go to the folder of the mkvmerge file.</translation>
    </message>
    <message>
        <source>Cliquez pour accéder au dossier du fichier .mkv créé.</source>
        <translation>Click to go to the folder of the .mkv file created.</translation>
    </message>
    <message>
        <source>Ouvrir...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>puis éventuellement le corriger.</source>
        <translation>and repair it if need be.</translation>
    </message>
    <message>
        <source>du moins si on n&apos;a pas demandé qu&apos;ils le soient dans le même dossier que le fichier original.</source>
        <translation>unless they were asked to be saved in the same folder as the original file.</translation>
    </message>
    <message>
        <source>Voir aussi SameFolder</source>
        <translation>See also SameFolder</translation>
    </message>
    <message>
        <source>Même dossier</source>
        <translation>Same folder</translation>
    </message>
    <message>
        <source>Si True, les fichiers créés seront enregistrés dans le même dossier que le fichier .mkv d&apos;origine</source>
        <translation>If True, the files created are saved in the same folder as the original .mkv file</translation>
    </message>
    <message>
        <source>Réparer</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>Répare le fichier .mkv qui a été analysé en utilisant les paramètres donnés dans SaveFolder et SameFolder</source>
        <translation>Repairs the .mkv file that was analysed, with the settings given in SaveFolder and SameFolder</translation>
    </message>
    <message>
        <source>Dossier temporaire où seront stockés les fichiers de codes temporels utiles à mkvmerge. Ces fichiers sont effacés à la fin du processus, du moins s&apos;il s&apos;est bien passé.</source>
        <translation>Temporary folder for the timestamp files that mkvmerge needs. These files are deleted at the end of the process, at least when it went well.</translation>
    </message>
    <message>
        <source>Une fois l&apos;application quittée, on peut effacer sans problème ces fichiers du type *_track?.txt</source>
        <translation>Once the application has quit, these *_track?.txt files can safely be deleted</translation>
    </message>
    <message>
        <source>Si True alors la réparation du fichier mkv commence automatiquement après l&apos;analyse sans intervention de l&apos;utilisateur</source>
        <translation>If True, the repair of the mkv file starts by itself after the analysis, without the user</translation>
    </message>
    <message>
        <source>Affiche ou masque la page des scripts</source>
        <translation>Shows or hides the script page</translation>
    </message>
    <message>
        <source>Aide</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Affiche ou masque la page d&apos;aide</source>
        <translation>Shows or hides the help page</translation>
    </message>
    <message>
        <source>Affiche ou masque la page des réglages</source>
        <translation>Shows or hides the settings page</translation>
    </message>
    <message>
        <source>Les réglages sont parfois aussi appelés Options ou Préférences.</source>
        <translation>The settings are sometimes also called Options or Preferences.</translation>
    </message>
    <message>
        <source>Quitter</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Quitter l&apos;application</source>
        <translation>Quit the application</translation>
    </message>
    <message>
        <source>Préparer l&apos;envoi d&apos;un courriel à Corvell</source>
        <translation>Prepare an e-mail to Corvell</translation>
    </message>
    <message>
        <source>Affiche la page web d&apos;accueil de l&apos;application</source>
        <translation>Shows the home page of the application</translation>
    </message>
    <message>
        <source>Utilise votre navigateur par défaut.</source>
        <translation>Uses your default browser.</translation>
    </message>
    <message>
        <source>Sauve les Préférences dans un fichier ini en quittant</source>
        <translation>Saves the preferences in an ini file when quitting</translation>
    </message>
    <message>
        <source>Cela rend l&apos;application portable</source>
        <translation>This makes the application portable</translation>
    </message>
    <message>
        <source>Ne sauve pas les Préférences en quittant</source>
        <translation>Does not save the preferences when quitting</translation>
    </message>
    <message>
        <source>Aucune confirmation ne sera demandée</source>
        <translation>No confirmation is asked</translation>
    </message>
    <message>
        <source>C&apos;est le mode normal</source>
        <translation>This is the normal mode</translation>
    </message>
    <message>
        <source>Aucun navigateur web n&apos;a pu être lancé pour ouvrir %1.</source>
        <translation>No web browser could be started to open %1.</translation>
    </message>
    <message>
        <source>Aucun programme de courrier n&apos;a pu être lancé pour écrire à %1.</source>
        <translation>No mail program could be started to write to %1.</translation>
    </message>
    <message>
        <source>Aucun gestionnaire de fichiers n&apos;a pu être lancé pour ouvrir %1.</source>
        <translation>No file manager could be started to open %1.</translation>
    </message>
    <message>
        <source>Aucun programme n&apos;a pu être lancé pour ouvrir %1.</source>
        <translation>No program could be started to open %1.</translation>
    </message>
    <message>
        <source>mkvmerge non trouvé</source>
        <translation>mkvmerge not found</translation>
    </message>
    <message>
        <source>chemins essayés : /usr/bin/mkvmerge, /usr/local/bin/mkvmerge et le PATH</source>
        <translation>paths tried: /usr/bin/mkvmerge, /usr/local/bin/mkvmerge and the PATH</translation>
    </message>
    <message>
        <source>chemin essayé : </source>
        <translation>path tried: </translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Le fichier &lt;i&gt;mkvmerge&lt;/i&gt; n&apos;a pas été trouvé par &lt;i&gt;Timeweld&lt;/i&gt; (</source>
        <translation>&lt;br&gt;&lt;br&gt;&lt;i&gt;Timeweld&lt;/i&gt; did not find the file &lt;i&gt;mkvmerge&lt;/i&gt; (</translation>
    </message>
    <message>
        <source>).&lt;br&gt;Il est donc impossible de lancer la réparation de la vidéo &lt;i&gt;</source>
        <translation>).&lt;br&gt;So the video &lt;i&gt;</translation>
    </message>
    <message>
        <source>&lt;/i&gt;.&lt;br&gt;Installez-le avec &lt;i&gt;apt install mkvtoolnix&lt;/i&gt;, ou vérifiez s&apos;il est présent et indiquez sa localisation dans les réglages (F10)</source>
        <translation>&lt;/i&gt; cannot be repaired.&lt;br&gt;Install it with &lt;i&gt;apt install mkvtoolnix&lt;/i&gt;, or check that it is installed and give its location in the settings (F10)</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Le nom du fichier &lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;The name of the file &lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;/b&gt; n&apos;est pas un texte UTF-8 valide : Timeweld ne l&apos;ouvre pas, pour ne pas en ouvrir un autre à sa place.&lt;br&gt;Renommez-le, puis ouvrez-le à nouveau.</source>
        <translation>&lt;/b&gt; is not valid UTF-8 text: Timeweld does not open it, so as not to open another file in its place.&lt;br&gt;Rename it, then open it again.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;La &lt;color Maroon&gt;réparation&lt;/color&gt; n&apos;a pas été lancée.&lt;br&gt;&lt;br&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;The &lt;color Maroon&gt;repair&lt;/color&gt; was not started.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Le fichier mkvmerge n&apos;a pas été trouvé : indiquez sa localisation dans les réglages (F10).</source>
        <translation>The file mkvmerge was not found: give its location in the settings (F10).</translation>
    </message>
    <message>
        <source>La tolérance enregistrée &quot;%1&quot; n&apos;est pas un nombre entier : elle reste à %2.</source>
        <translation>The saved tolerance &quot;%1&quot; is not a whole number: it stays at %2.</translation>
    </message>
    <message>
        <source>La tolérance doit être un nombre entier de millisecondes, pas &quot;%1&quot; : elle reste à %2.</source>
        <translation>The tolerance must be a whole number of milliseconds, not &quot;%1&quot;: it stays at %2.</translation>
    </message>
    <message>
        <source>Si True, la réparation coupe le fichier aux gaps à partir du cluster qui les précède, ce qui perd des images ; sinon elle recolle les images de part et d&apos;autre de chaque gap sans en perdre aucune</source>
        <translation>If True, the repair cuts the file at the gaps, from the cluster before each of them, which loses frames; otherwise it joins the frames on either side of each gap without losing any</translation>
    </message>
    <message>
        <source>Par défaut (False) aucune image n&apos;est perdue : seul le temps vide est retiré, le son restant synchronisé.</source>
        <translation>By default (False) no frame is lost: only the empty time is removed, and the sound stays in sync.</translation>
    </message>
    <message>
        <source>Sauve les Préférences dans vos réglages utilisateur (%1) en quittant.</source>
        <translation>Saves the preferences in your user settings (%1) when quitting.</translation>
    </message>
    <message>
        <source>&lt;Size 10&gt;Ouvrez un fichier &lt;i&gt;.mkv&lt;/i&gt; pour l&apos;analyser et éventuellement corriger les sauts temporels qui peuvent en bloquer la lecture.&lt;br&gt;&lt;br&gt;Vous pouvez utiliser le bouton &lt;link open&gt;Ouvrir&lt;/link&gt; pour choisir un fichier, ou le glisser et déposer depuis un dossier, ou encore le &lt;link paste&gt;coller&lt;/link&gt; (avec CTRL+V) ou le bouton coller s&apos;il a été copié dans le presse-papiers.&lt;br&gt;&lt;br&gt;L&apos;analyse du fichier commencera immédiatement, et peut durer jusqu&apos;à quelques minutes.</source>
        <translation>&lt;Size 10&gt;Open a &lt;i&gt;.mkv&lt;/i&gt; file to analyse it and, if need be, repair the time jumps that can stop it from playing.&lt;br&gt;&lt;br&gt;You can use the &lt;link open&gt;Open&lt;/link&gt; button to choose a file, drag and drop it from a folder, or &lt;link paste&gt;paste&lt;/link&gt; it (with CTRL+V) or with the paste button if it was copied to the clipboard.&lt;br&gt;&lt;br&gt;The analysis starts at once and can take up to a few minutes.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;Vous pouvez l&apos;interrompre en tapant sur la touche &lt;link esc&gt;Échap&lt;/link&gt; du clavier ou en cliquant sur le bouton &lt;link esc&gt;Arrêter&lt;/link&gt; ci-dessous.</source>
        <translation>&lt;br&gt;&lt;br&gt;&lt;br&gt;&lt;br&gt;You can stop it by pressing the &lt;link esc&gt;Esc&lt;/link&gt; key of the keyboard or by clicking the &lt;link esc&gt;Stop&lt;/link&gt; button below.</translation>
    </message>
    <message>
        <source>Ouvrez un fichier vidéo pour l&apos;analyser</source>
        <translation>Open a video file to analyse it</translation>
    </message>
    <message>
        <source>Ouvrir une vidéo</source>
        <translation>Open a video</translation>
    </message>
    <message>
        <source>Fichiers récents</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>&amp;Fichier</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>É&amp;dition</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Outils</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>&amp;Aide</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Gap %1 : </source>
        <translation>Gap %1: </translation>
    </message>
    <message>
        <source>Ouvrir un autre fichier</source>
        <translation>Open another file</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Le fichier &lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;The file &lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;/b&gt; ne peut pas être ouvert.</source>
        <translation>&lt;/b&gt; cannot be opened.</translation>
    </message>
    <message>
        <source>&lt;/b&gt;&lt;br&gt;Il est possible que ce fichier ne suive pas le format Matroska ou contienne des erreurs que Timeweld ne sait pas corriger.</source>
        <translation>&lt;/b&gt;&lt;br&gt;This file may not follow the Matroska format, or hold errors that Timeweld cannot repair.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Ce fichier a déjà été réparé avec ces réglages : &lt;link dest&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;This file was already repaired with these settings: &lt;link dest&gt;</translation>
    </message>
    <message>
        <source>&lt;/link&gt; est toujours là, aucune nouvelle copie n&apos;a été écrite.</source>
        <translation>&lt;/link&gt; is still there, no new copy was written.</translation>
    </message>
    <message>
        <source>&lt;/link&gt; a été créé.</source>
        <translation>&lt;/link&gt; was created.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Vous pouvez cliquer sur le lien pour l&apos;atteindre.</source>
        <translation>&lt;br&gt;&lt;br&gt;Click the link to go to it.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;La &lt;color Maroon&gt;réparation&lt;/color&gt; a échoué : le fichier &lt;b&gt;</source>
        <translation>&lt;br&gt;&lt;br&gt;The &lt;color Maroon&gt;repair&lt;/color&gt; failed: the file &lt;b&gt;</translation>
    </message>
    <message>
        <source>&lt;/b&gt; n&apos;a pas été créé.&lt;br&gt;&lt;br&gt;</source>
        <translation>&lt;/b&gt; was not created.&lt;br&gt;&lt;br&gt;</translation>
    </message>
    <message>
        <source>Vérifiez que vous avez une version correcte et récente de mkvmerge.</source>
        <translation>Check that you have a correct and recent version of mkvmerge.</translation>
    </message>
    <message>
        <source>Une analyse ou une réparation est en cours.</source>
        <translation>An analysis or a repair is running.</translation>
    </message>
    <message>
        <source>Il n&apos;y a rien à réparer : ouvrez d&apos;abord un fichier.</source>
        <translation>There is nothing to repair: open a file first.</translation>
    </message>
    <message>
        <source>Le script a été modifié. L&apos;enregistrer avant de quitter ?</source>
        <translation>The script was changed. Save it before quitting?</translation>
    </message>
    <message>
        <source>Une analyse ou une réparation est en cours : le fichier déposé n&apos;est pas ouvert.</source>
        <translation>An analysis or a repair is running: the dropped file is not opened.</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas ouvert : un seul fichier est analysé à la fois.</source>
        <translation>%1 is not opened: one file is analysed at a time.</translation>
    </message>
    <message>
        <source>%1 n&apos;est pas ouvert : ce n&apos;est pas une vidéo Matroska, WebM ou un flux de transport.</source>
        <translation>%1 is not opened: it is not a Matroska or WebM video or a transport stream.</translation>
    </message>
    <message>
        <source>(%1 autres fichiers non ouverts)</source>
        <translation>(%1 other files not opened)</translation>
    </message>
    <message>
        <source>Ouvrir un fichier vidéo pour l&apos;analyser</source>
        <translation>Open a video file to analyse it</translation>
    </message>
    <message>
        <source>Coller</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Coller un fichier .mkv copié dans le gestionnaire de fichiers</source>
        <translation>Paste a .mkv file copied in the file manager</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Interrompre l&apos;analyse, la réparation ou le script.</source>
        <translation>Stop the analysis, the repair or the script.</translation>
    </message>
    <message>
        <source>Ouvrir le dossier</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Fichier mkvmerge</source>
        <translation>mkvmerge file</translation>
    </message>
    <message>
        <source>Donne le chemin et le nom complet du fichier mkvmerge</source>
        <translation>Gives the full path and name of the mkvmerge program</translation>
    </message>
    <message>
        <source>utile pour réparer les fichiers .mkv qui ont des discontinuités.</source>
        <translation>needed to repair .mkv files that have gaps.</translation>
    </message>
    <message>
        <source>Dossier d&apos;enregistrement</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>Indique le dossier où seront enregistrés les fichiers _fixed.mkv produits,</source>
        <translation>Gives the folder where the _fixed.mkv files are saved,</translation>
    </message>
    <message>
        <source>Afficher le fichier réparé</source>
        <translation>Show the repaired file</translation>
    </message>
    <message>
        <source>Montre le fichier réparé dans le gestionnaire de fichiers</source>
        <translation>Shows the repaired file in the file manager</translation>
    </message>
    <message>
        <source>Dossier temporaire</source>
        <translation>Temporary folder</translation>
    </message>
    <message>
        <source>Tolérance</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>Écart de temps entre deux images accepté avant de considérer que c&apos;est un gap, en millisecondes</source>
        <translation>Time between two frames accepted before it counts as a gap, in milliseconds</translation>
    </message>
    <message>
        <source>En standard c&apos;est 500. Éviter de descendre en-dessous de 100 sinon beaucoup de petits artefacts seront considérés comme des gaps, ce qui fera un grand nombre de corrections dont l&apos;accumulation peut être gênante.</source>
        <translation>The standard value is 500. Avoid going below 100, or many small artefacts will count as gaps, which makes a great many corrections whose sum can be a nuisance.</translation>
    </message>
    <message>
        <source>Enchaîner la réparation</source>
        <translation>Chain the repair</translation>
    </message>
    <message>
        <source>Couper aux gaps</source>
        <translation>Cut at the gaps</translation>
    </message>
    <message>
        <source>Scripts</source>
        <translation>Scripts</translation>
    </message>
    <message>
        <source>À propos</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Affiche ou masque la page « À propos » qui donne des informations sur l&apos;application</source>
        <translation>Shows or hides the &quot;About&quot; page, which gives information on the application</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Courriel</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Ouvrir un dossier...</source>
        <translation>Open a folder...</translation>
    </message>
    <message>
        <source>Analyser les vidéos d&apos;un dossier</source>
        <translation>Analyse the videos of a folder</translation>
    </message>
    <message>
        <source>Choisissez une vidéo de la liste pour voir son rapport.</source>
        <translation>Choose a recording in the list to see its report.</translation>
    </message>
    <message>
        <source>File de vidéos</source>
        <translation>Queue of recordings</translation>
    </message>
    <message>
        <source>Copies déjà là</source>
        <translation>Copies already there</translation>
    </message>
    <message>
        <source>Le fichier %1 existe déjà.</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <source>Les fichiers %1 et %2 existent déjà.</source>
        <translation>The files %1 and %2 already exist.</translation>
    </message>
    <message>
        <source>%1 et %2 autres fichiers existent déjà.</source>
        <translation>%1 and %2 other files already exist.</translation>
    </message>
    <message>
        <source>Remplacer la copie par la nouvelle réparation, garder les deux (la nouvelle prend un nom suivi d&apos;un numéro), ou ne pas réparer ces vidéos ?</source>
        <translation>Replace the copy with the new repair, keep both (the new one takes a name followed by a number), or leave these recordings unrepaired?</translation>
    </message>
    <message>
        <source>Remplacer</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Garder les deux</source>
        <translation>Keep both</translation>
    </message>
    <message>
        <source>Passer</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>%1 existe déjà : la vidéo n&apos;a pas été réparée.</source>
        <translation>%1 already exists: the recording was not repaired.</translation>
    </message>
    <message>
        <source>Toutes les vidéos</source>
        <translation>All recordings</translation>
    </message>
    <message>
        <source>Matroska et WebM</source>
        <translation>Matroska and WebM</translation>
    </message>
    <message>
        <source>Flux de transport</source>
        <translation>Transport streams</translation>
    </message>
    <message>
        <source>Tous les fichiers</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>THelpForm</name>
    <message>
        <source>Aide de Timeweld</source>
        <translation>Timeweld help</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>Commandes et scripts</source>
        <translation>Commands and scripts</translation>
    </message>
</context>
<context>
    <name>TIniPreferencesMan</name>
    <message>
        <source>Le fichier de préférences %1 n&apos;a pas pu être lu : %2</source>
        <translation>The preferences file %1 could not be read: %2</translation>
    </message>
    <message>
        <source>Les préférences n&apos;ont pas pu être enregistrées dans le fichier %1 : %2</source>
        <translation>The preferences could not be saved in the file %1: %2</translation>
    </message>
    <message>
        <source>Le fichier de préférences %1 dépasse %2 Mo : il n&apos;est pas lu.</source>
        <translation>The preferences file %1 is over %2 MB: it is not read.</translation>
    </message>
    <message>
        <source>ce n&apos;est pas un fichier ordinaire</source>
        <translation>it is not a regular file</translation>
    </message>
</context>
<context>
    <name>TIntegerAction</name>
    <message>
        <source>%1 attend un nombre entier, pas &quot;%2&quot; : la valeur %3 est gardée.</source>
        <translation>%1 expects a whole number, not &quot;%2&quot;: the value %3 is kept.</translation>
    </message>
</context>
<context>
    <name>TJobReport</name>
    <message>
        <source>de %1 à %2, durée %3</source>
        <translation>from %1 to %2, lasting %3</translation>
    </message>
    <message>
        <source> (en partie gardé : retire %2 ; la piste %1 continue)</source>
        <translation> (partly kept: removes %2; track %1 goes on)</translation>
    </message>
    <message>
        <source> (gardé : la piste %1 continue)</source>
        <translation> (kept: track %1 goes on)</translation>
    </message>
    <message>
        <source> paquets ont été analysés.&lt;br&gt;</source>
        <translation> packets were analysed.&lt;br&gt;</translation>
    </message>
    <message>
        <source> clusters ont été analysés.&lt;br&gt;</source>
        <translation> clusters were analysed.&lt;br&gt;</translation>
    </message>
    <message>
        <source>%1 paquets ont été perdus en route (continuité rompue).&lt;br&gt;</source>
        <translation>%1 packets were lost on the way (broken continuity).&lt;br&gt;</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;color Green&gt;&lt;B&gt;*** Il n&apos;y a aucun gap ***&lt;/B&gt;&lt;/color&gt;.</source>
        <translation>&lt;br&gt;&lt;color Green&gt;&lt;B&gt;*** There is no gap ***&lt;/B&gt;&lt;/color&gt;.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;color red&gt;&lt;B&gt;=&gt; Il y a un gap&lt;/B&gt;&lt;/color&gt;:</source>
        <translation>&lt;br&gt;&lt;color red&gt;&lt;B&gt;=&gt; There is one gap&lt;/B&gt;&lt;/color&gt;:</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;color red&gt;&lt;B&gt;=&gt; Il y a %1 gaps ###&lt;/B&gt;&lt;/color&gt;:</source>
        <translation>&lt;br&gt;&lt;color red&gt;&lt;B&gt;=&gt; There are %1 gaps ###&lt;/B&gt;&lt;/color&gt;:</translation>
    </message>
    <message>
        <source>Gap %1 : </source>
        <translation>Gap %1: </translation>
    </message>
    <message>
        <source>&lt;br&gt;Le temps recule après %1 et reprend à %2 : la réparation remet la suite à sa place.</source>
        <translation>&lt;br&gt;Time goes back after %1 and starts again at %2: the repair puts what follows back in its place.</translation>
    </message>
    <message>
        <source>&lt;br&gt;Tolérance : %1 ms (un écart plus court n&apos;est pas un gap).</source>
        <translation>&lt;br&gt;Tolerance: %1 ms (a shorter jump is no gap).</translation>
    </message>
    <message>
        <source>&lt;br&gt;Le fichier est incomplet : il s&apos;arrête à %1.</source>
        <translation>&lt;br&gt;The file is incomplete: it stops at %1.</translation>
    </message>
    <message>
        <source>&lt;br&gt;Des données endommagées ont été sautées (%1 octets).</source>
        <translation>&lt;br&gt;Damaged data was skipped (%1 bytes).</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Timeweld n&apos;a trouvé aucune discontinuité du timestamp (&quot;gap&quot;) à corriger.</source>
        <translation>&lt;br&gt;&lt;br&gt;Timeweld found no timestamp discontinuity (&quot;gap&quot;) to repair.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Il n&apos;y a rien à retirer : une autre piste continue pendant chaque gap (le son sur une image figée, un écran immobile). La réparation garderait le fichier tel quel.</source>
        <translation>&lt;br&gt;&lt;br&gt;There is nothing to remove: another track goes on during every gap (sound over a frozen picture, a still screen). A repair would keep the file as it is.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Cliquez sur &lt;link fix&gt;Réparer&lt;/link&gt; pour le corriger.</source>
        <translation>&lt;br&gt;&lt;br&gt;Click &lt;link fix&gt;Repair&lt;/link&gt; to repair it.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Cliquez sur &lt;link fix&gt;Réparer&lt;/link&gt; pour les corriger.</source>
        <translation>&lt;br&gt;&lt;br&gt;Click &lt;link fix&gt;Repair&lt;/link&gt; to repair them.</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;Temps vide retiré : </source>
        <translation>&lt;br&gt;&lt;br&gt;Empty time removed: </translation>
    </message>
    <message>
        <source>Aucune image n&apos;a été perdue (%1 images).</source>
        <translation>No frame was lost (%1 frames).</translation>
    </message>
    <message>
        <source>%1 images ont été coupées (option Couper), %2 ont été gardées.</source>
        <translation>%1 frames were cut (Cut option), %2 were kept.</translation>
    </message>
    <message>
        <source>%1 images manquent dans le fichier créé (%2 gardées).</source>
        <translation>%1 frames are missing from the file created (%2 kept).</translation>
    </message>
    <message>
        <source>Gaps à réparer</source>
        <translation>Gaps to repair</translation>
    </message>
    <message>
        <source>Temps qui recule à réparer</source>
        <translation>Time going back to repair</translation>
    </message>
    <message>
        <source>Rien à retirer</source>
        <translation>Nothing to remove</translation>
    </message>
    <message>
        <source>Sans gap</source>
        <translation>No gap</translation>
    </message>
    <message>
        <source>incomplet</source>
        <translation>incomplete</translation>
    </message>
    <message numerus="yes">
        <source>%n octet(s) abîmé(s)</source>
        <translation>
            <numerusform>%n damaged byte</numerusform>
            <numerusform>%n damaged bytes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n paquet(s) perdu(s)</source>
        <translation>
            <numerusform>%n packet lost</numerusform>
            <numerusform>%n packets lost</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TOptionsFrame</name>
    <message>
        <source>Préférences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Sauver les préférences en quittant</source>
        <translation>Save the preferences when quitting</translation>
    </message>
    <message>
        <source>Mode portable (clé USB)</source>
        <translation>Portable mode (USB key)</translation>
    </message>
    <message>
        <source>Ne pas enregistrer en quittant</source>
        <translation>Do not save when quitting</translation>
    </message>
    <message>
        <source>Indiquer où les préférences seront conservées pour que vous les retrouviez au prochain démarrage.</source>
        <translation>Choose where the preferences are kept, so that you find them again at the next start.</translation>
    </message>
    <message>
        <source>Fichier mkvmerge</source>
        <translation>mkvmerge file</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Le fichier corrigé aura le même nom que l&apos;original mais avec une extension _fixed.mkv .
Le fichier original ne sera pas touché.

Indiquez ici si ce fichier corrigé doit être créé dans le même dossier que le fichier original, ce qui est la solution par défaut, ou sinon dans quel dossier.</source>
        <translation>The repaired file has the name of the original with _fixed.mkv at its end.
The original file is left untouched.

Choose here whether the repaired file is created in the same folder as the original file, which is the default, or else in which folder.</translation>
    </message>
    <message>
        <source>Créer les fichiers mkv corrigés dans le même dossier que l&apos;original</source>
        <translation>Create the repaired mkv files in the same folder as the original</translation>
    </message>
    <message>
        <source>Sinon précisez dans quel dossier les enregistrer:</source>
        <translation>Otherwise, the folder to save them in:</translation>
    </message>
    <message>
        <source>Avancé</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Dossier pour enregistrer les fichiers temporaires</source>
        <translation>Folder for the temporary files</translation>
    </message>
    <message>
        <source>Mode normal (réglages utilisateur)</source>
        <translation>Normal mode (user settings)</translation>
    </message>
    <message>
        <source>Couper aux gaps au lieu de recoller (des images sont perdues)</source>
        <translation>Cut at the gaps instead of joining (frames are lost)</translation>
    </message>
    <message>
        <source>Le fichier mkvmerge n&apos;a pas été trouvé%1. Installez-le avec « apt install mkvtoolnix », ou copiez-le dans un dossier de votre système et indiquez ici son emplacement.</source>
        <translation>The file mkvmerge was not found%1. Install it with “apt install mkvtoolnix”, or copy it to a folder of your system and give its location here.</translation>
    </message>
    <message>
        <source>
Indiquez si vos préférences doivent être enregistrées dans vos réglages utilisateur (%1) ou dans un fichier ini (ce qui rend l&apos;application portable) de telle sorte que vous les retrouviez au prochain lancement.
</source>
        <translation>
Choose whether your preferences are kept in your user settings (%1) or in an ini file (which makes the application portable), so that you find them again at the next start.
</translation>
    </message>
    <message>
        <source>mkvmerge (mkvmerge);;Tous les fichiers (*)</source>
        <translation>mkvmerge (mkvmerge);;All files (*)</translation>
    </message>
    <message>
        <source>Cochez la case ci-dessous si vous voulez que la réparation du fichier soit enchaînée avec l&apos;analyse des gaps, sans intervention de l&apos;utilisateur.</source>
        <translation>Tick the box below to have the repair of the file follow the analysis of its gaps, without the user doing anything.</translation>
    </message>
    <message>
        <source>Enchaîner la réparation</source>
        <translation>Chain the repair</translation>
    </message>
    <message>
        <source>Tolérance en millisecondes</source>
        <translation>Tolerance in milliseconds</translation>
    </message>
</context>
<context>
    <name>TQueue</name>
    <message>
        <source>ouverture impossible (%1)</source>
        <translation>cannot be opened (%1)</translation>
    </message>
    <message>
        <source>Réparer la sélection</source>
        <translation>Repair selected</translation>
    </message>
    <message>
        <source>Réparer tout ce qui a des gaps</source>
        <translation>Repair all with gaps</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Arrête les analyses et la réparation en cours (Échap)</source>
        <translation>Stops the analyses and the repair in progress (Esc)</translation>
    </message>
    <message>
        <source>%1 : %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 analysé(s), %2 avec des gaps (%3 à retirer), %4 réparé(s) (%5 retiré), %6 en échec</source>
        <translation>%1 analysed, %2 with gaps (%3 to remove), %4 repaired (%5 removed), %6 failed</translation>
    </message>
    <message>
        <source> : </source>
        <translation>: </translation>
    </message>
    <message>
        <source>Afficher le rapport</source>
        <translation>Show the report</translation>
    </message>
    <message>
        <source>Montrer dans le gestionnaire de fichiers</source>
        <translation>Show in the file manager</translation>
    </message>
    <message>
        <source>Réessayer</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Retirer de la liste</source>
        <translation>Remove from the list</translation>
    </message>
    <message>
        <source>Vider la liste</source>
        <translation>Clear the list</translation>
    </message>
    <message>
        <source>Le dossier %1 ne contient aucune vidéo (%2).</source>
        <translation>The folder %1 holds no recording (%2).</translation>
    </message>
    <message>
        <source>Choisissez une vidéo de la liste pour voir son rapport.</source>
        <translation>Choose a recording in the list to see its report.</translation>
    </message>
</context>
<context>
    <name>TQueueModel</name>
    <message>
        <source>Fichier</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Durée</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Gaps</source>
        <translation>Gaps</translation>
    </message>
    <message>
        <source>Temps retiré</source>
        <translation>Time removed</translation>
    </message>
    <message>
        <source>Temps gardé</source>
        <translation>Time kept</translation>
    </message>
    <message>
        <source>Incomplet ou abîmé</source>
        <translation>Incomplete or damaged</translation>
    </message>
    <message>
        <source>État</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>En attente</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Analyse</source>
        <translation>Analysing</translation>
    </message>
    <message>
        <source>Erreur : %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Arrêté</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Réparation en attente</source>
        <translation>Repair waiting</translation>
    </message>
    <message>
        <source>Réparation</source>
        <translation>Repairing</translation>
    </message>
    <message>
        <source>Réparé : %1</source>
        <translation>Repaired: %1</translation>
    </message>
    <message>
        <source>Rien à retirer</source>
        <translation>Nothing to remove</translation>
    </message>
    <message>
        <source>Échec de la réparation : %1</source>
        <translation>Repair failed: %1</translation>
    </message>
    <message>
        <source>Déjà réparé : %1 (aucune nouvelle copie)</source>
        <translation>Already repaired: %1 (no new copy)</translation>
    </message>
    <message>
        <source>Passé : %1 existe déjà</source>
        <translation>Skipped: %1 already exists</translation>
    </message>
</context>
<context>
    <name>TRecordingJob</name>
    <message>
        <source>La coupe ne peut pas suivre un temps qui recule : décochez l&apos;option Couper pour recoller.</source>
        <translation>The cut cannot follow time that goes back: uncheck the Cut option to weld instead.</translation>
    </message>
    <message>
        <source>Il n&apos;y a rien à retirer : une autre piste continue pendant chaque gap (le son sur une image figée, un écran immobile). Aucun fichier n&apos;a été écrit.</source>
        <translation>There is nothing to remove: another track goes on during every gap (sound over a frozen picture, a still screen). No file was written.</translation>
    </message>
    <message>
        <source>Il n&apos;y a rien à réparer : l&apos;analyse de ce fichier n&apos;a trouvé aucun gap.</source>
        <translation>There is nothing to repair: the analysis of this file found no gap.</translation>
    </message>
    <message>
        <source>Il n&apos;existe pas (il a peut-être été déplacé, renommé ou effacé).</source>
        <translation>It does not exist (it may have been moved, renamed or deleted).</translation>
    </message>
    <message>
        <source>C&apos;est un dossier : choisissez une vidéo qu&apos;il contient.</source>
        <translation>It is a folder: choose a video inside it.</translation>
    </message>
    <message>
        <source>Ce n&apos;est pas un fichier ordinaire (tube, périphérique...).</source>
        <translation>It is not a regular file (a pipe, a device...).</translation>
    </message>
    <message>
        <source>Vous n&apos;avez pas le droit de le lire.</source>
        <translation>You are not allowed to read it.</translation>
    </message>
    <message>
        <source>Il n&apos;a pas pu être lu ; il est peut-être bloqué par une autre application.</source>
        <translation>It could not be read; another application may be holding it.</translation>
    </message>
    <message>
        <source>L&apos;analyse a été interrompue par l&apos;utilisateur.</source>
        <translation>The analysis was stopped by the user.</translation>
    </message>
    <message>
        <source>Le dossier temporaire %1 n&apos;est pas utilisable : il doit être un dossier privé de l&apos;utilisateur.</source>
        <translation>The temporary folder %1 cannot be used: it must be a private folder of the user.</translation>
    </message>
    <message>
        <source>Il n&apos;y a rien à réparer : ouvrez d&apos;abord un fichier.</source>
        <translation>There is nothing to repair: open a file first.</translation>
    </message>
    <message>
        <source>Le fichier mkvmerge n&apos;a pas été trouvé : indiquez sa localisation dans les réglages (F10).</source>
        <translation>The file mkvmerge was not found: give its location in the settings (F10).</translation>
    </message>
    <message>
        <source>Le dossier %1 ne peut pas être créé.</source>
        <translation>The folder %1 cannot be made.</translation>
    </message>
    <message>
        <source>La réparation a été interrompue par l&apos;utilisateur.</source>
        <translation>The repair was stopped by the user.</translation>
    </message>
    <message>
        <source>Le fichier %1 n&apos;a pas pu être remplacé ; la réparation est dans %2.</source>
        <translation>The file %1 could not be replaced; the repair is in %2.</translation>
    </message>
</context>
<context>
    <name>TReportPane</name>
    <message>
        <source>Avant</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>Après</source>
        <translation>After</translation>
    </message>
    <message>
        <source>enregistrement</source>
        <translation>recording</translation>
    </message>
    <message>
        <source>gap retiré</source>
        <translation>gap removed</translation>
    </message>
    <message>
        <source>gap gardé (une autre piste continue)</source>
        <translation>gap kept (another track goes on)</translation>
    </message>
    <message>
        <source>retour du temps</source>
        <translation>time goes back</translation>
    </message>
    <message>
        <source>fin manquante</source>
        <translation>end missing</translation>
    </message>
</context>
<context>
    <name>TSavePrefsForm</name>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Portable</source>
        <translation>Portable</translation>
    </message>
    <message>
        <source>Aucun</source>
        <translation>None</translation>
    </message>
    <message>
        <source>vos réglages utilisateur</source>
        <translation>your user settings</translation>
    </message>
    <message>
        <source>le fichier %1</source>
        <translation>the file %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;size 10&gt;&lt;i&gt;Voulez-vous enregistrer vos préférences pour pouvoir les retrouver au prochain lancement?&lt;br&gt;&lt;br&gt;Cliquez sur votre choix:&lt;/i&gt;&lt;br&gt;&lt;br&gt;* soit pour les enregistrer dans %1 (mode normal).&lt;br&gt;* soit pour les enregistrer dans un fichier ini (mode portable).&lt;br&gt;* soit pour ne pas les enregistrer. Dans ce cas, elles seront perdues et les valeurs par défaut seront chargées lors du prochain lancement.&lt;br&gt;&lt;/size&gt;</source>
        <translation>&lt;br&gt;&lt;size 10&gt;&lt;i&gt;Do you want to save your preferences so that you find them again at the next start?&lt;br&gt;&lt;br&gt;Click your choice:&lt;/i&gt;&lt;br&gt;&lt;br&gt;* either to save them in %1 (normal mode).&lt;br&gt;* or to save them in an ini file (portable mode).&lt;br&gt;* or not to save them. They are then lost, and the defaults are loaded at the next start.&lt;br&gt;&lt;/size&gt;</translation>
    </message>
    <message>
        <source>Enregistre les préférences dans %1.
Si un fichier ini existait, il est supprimé.</source>
        <translation>Saves the preferences in %1.
An ini file, if there was one, is deleted.</translation>
    </message>
    <message>
        <source>Enregistre les préférences dans un fichier ini.
Efface les valeurs contenues dans %1.</source>
        <translation>Saves the preferences in an ini file.
Deletes the values kept in %1.</translation>
    </message>
    <message>
        <source>Quitte sans enregistrer les préférences.
Si elles existaient dans un fichier ini ou dans vos réglages utilisateur,
elles sont effacées.</source>
        <translation>Quits without saving the preferences.
If they were kept in an ini file or in your user settings,
they are deleted.</translation>
    </message>
</context>
<context>
    <name>TScriptFrame</name>
    <message>
        <source>Démarrer</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Ouvrir un script</source>
        <translation>Open a script</translation>
    </message>
    <message>
        <source>Enregistrer le script</source>
        <translation>Save the script</translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir le fichier &quot;%1&quot; : %2</source>
        <translation>Cannot open the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le fichier &quot;%1&quot; : %2</source>
        <translation>Cannot save the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>//Macro enregistrée le </source>
        <translation>//Macro recorded on </translation>
    </message>
    <message>
        <source> à partir de </source>
        <translation> from </translation>
    </message>
    <message>
        <source>Scripts (*.pas *.txt) (*.pas *.txt)</source>
        <translation>Scripts (*.pas *.txt) (*.pas *.txt)</translation>
    </message>
    <message>
        <source>Tous les fichiers (*) (*)</source>
        <translation>All files (*) (*)</translation>
    </message>
    <message>
        <source>//Écrivez un script entre begin et end.
//N&apos;oubliez pas de finir chaque commande par ;

begin

end.</source>
        <translation>//Write a script between begin and end.
//Do not forget to end every command with ;

begin

end.</translation>
    </message>
    <message>
        <source>Macros</source>
        <translation>Macros</translation>
    </message>
    <message>
        <source>Arrêter</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Ouvrir...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Enregistrer...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Exécuter</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Script modifié</source>
        <translation>Script changed</translation>
    </message>
    <message>
        <source>Le script a été modifié. L&apos;enregistrer avant d&apos;en ouvrir un autre ?</source>
        <translation>The script was changed. Save it before opening another one?</translation>
    </message>
    <message>
        <source>Le script a été modifié. L&apos;enregistrer avant d&apos;enregistrer une macro à sa place ?</source>
        <translation>The script was changed. Save it before recording a macro in its place?</translation>
    </message>
    <message>
        <source>● Enregistrement</source>
        <translation>● Recording</translation>
    </message>
</context>
<context>
    <name>TTextGauge</name>
    <message>
        <source>La valeur doit être comprise entre %1 et %2</source>
        <translation>The value must lie between %1 and %2</translation>
    </message>
</context>
<context>
    <name>TTimeline</name>
    <message>
        <source>Enregistrement coupé à %1 : la fin du fichier manque</source>
        <translation>Recording cut off at %1: the end of the file is missing</translation>
    </message>
    <message>
        <source>Image figée de %1 à %2, durée %3 : une autre piste continue, la réparation la garde</source>
        <translation>Frozen picture from %1 to %2, length %3: another track goes on, the repair keeps it</translation>
    </message>
    <message>
        <source>Le temps recule à %1 : la réparation remet la suite à sa place</source>
        <translation>Time goes back at %1: the repair puts what follows back in its place</translation>
    </message>
    <message>
        <source>Gap de %1 à %2, durée %3 : une autre piste continue sur une partie, la réparation retire %4</source>
        <translation>Gap from %1 to %2, lasting %3: another track goes on through part of it, the repair removes %4</translation>
    </message>
    <message>
        <source>Gap de %1 à %2, durée %3</source>
        <translation>Gap from %1 to %2, lasting %3</translation>
    </message>
    <message>
        <source>Enregistrement de %1, sans gap</source>
        <translation>Recording of %1, without gaps</translation>
    </message>
    <message>
        <source>Enregistrement de %1, dont un gap de %2</source>
        <translation>Recording of %1, with one gap of %2</translation>
    </message>
    <message>
        <source>Enregistrement de %1, dont %2 gaps pour %3</source>
        <translation>Recording of %1, with %2 gaps for %3</translation>
    </message>
</context>
<context>
    <name>TimeweldApplication</name>
    <message>
        <source>Erreur inconnue.</source>
        <translation>Unknown error.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>usage : timeweld [switch...] [FICHIER]
        timeweld --help | --version
Les switchs, écrits /nom, -nom ou +nom, avec =valeur pour ceux qui en prennent une, sont
exécutés dans l&apos;ordre une fois la fenêtre ouverte :
  /o=FICHIER      ouvre et analyse le fichier (comme FICHIER seul)
  /x              répare le fichier analysé
  /k=CHEMIN       le programme mkvmerge à utiliser
  /sf=1, /sv=DOSSIER  fichier réparé à côté de l&apos;original, ou dans ce dossier
  /tol=MS         la tolérance en millisecondes (500 par défaut)
  /c=1            coupe aux gaps au lieu de recoller
  /e=1            répare dès qu&apos;une analyse a trouvé des gaps
  /tf=DOSSIER     le dossier des fichiers temporaires
  /pr, /pi, /pn   préférences dans les réglages utilisateur, dans un fichier ini, nulle part
  /q, /quit       ferme la fenêtre à la fin, sans poser de question
  --              la suite est un nom de fichier, même s&apos;il commence par - ou /
Avec /q ou /quit, le statut de sortie et une ligne sur la sortie d&apos;erreur disent comment
l&apos;exécution s&apos;est passée. La page d&apos;aide (F1) donne le switch de chaque commande.</source>
        <translation>usage: timeweld [switch...] [FILE]
       timeweld --help | --version
The switches, written /name, -name or +name, with =value for those that take one, run in
order once the window is open:
  /o=FILE         opens and analyses the file (as FILE alone does)
  /x              repairs the analysed file
  /k=PATH         the mkvmerge program to use
  /sf=1, /sv=FOLDER   repaired file beside the original, or in that folder
  /tol=MS         the tolerance in milliseconds (500 by default)
  /c=1            cuts at the gaps instead of welding
  /e=1            repairs as soon as an analysis found gaps
  /tf=FOLDER      the folder of the temporary files
  /pr, /pi, /pn   preferences in the user settings, in an ini file, nowhere
  /q, /quit       closes the window at the end, asking nothing
  --              what follows is a file name, even when it begins with - or /
With /q or /quit, the exit status and one line on standard error tell how the run went.
The help page (F1) gives each command&apos;s switch.</translation>
    </message>
</context>
</TS>
