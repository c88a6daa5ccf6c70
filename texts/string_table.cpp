/*
 * Holds the program's user-visible texts and looks them up by numeric id. Ids come in language
 * blocks: English below 1000, German at base 1000 and French at base 2000, so 20, 1020 and 2020
 * are the same text in the three languages. A caller adds a language base to the English id.
 * LoadString binary-searches the sorted local string table and then results::kTexts, and
 * ReasonText and MessageText build on it. ReasonId turns an errno or platform error code into a
 * reason id, and DialogText finds a control's caption by dialog layout. Every table is constexpr
 * and no call changes any state, so calls may come in any order.
 */
#include "texts/string_table.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "platform/error_text.h"
#include "texts/cli_help_texts.h"
#include "texts/result_strings.h"

namespace texts {
namespace {

// One string-table row, pairing an id with its text; Find depends only on these two member names,
// which results::kTexts rows share.
struct Entry {
  // Lookup key; its thousands digit selects the language block (0, 1000 or 2000) and the rest
  // selects the message, so rows must stay in ascending id order for std::lower_bound.
  int id;
  // Points at a string literal or a help:: text constant, so the pointer stays valid for the whole
  // run and callers never free it.
  const char* text;
};

// Sorted by identifier.
constexpr Entry kStrings[] = {
    {20, "English"},
    {21, "German"},
    {22, "French"},
    {101, "Ab&out RUV izadaveve ..."},
    {201, "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||"},
    {202, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {203, "There is no information"},
    {204, "Total %4d Frames (%dx%d)  %s"},
    {205, "Lenght: %.2lf sec  (%.2lf [Frames/sec])"},
    {206, "Buffer: %d [kB]"},
    {208, "%c%c%c%c      Initial %d Frames"},
    {209, "%.2lf sec  (%.2lf [Frames/sec])"},
    {210, "%d x %d  Colors: %s"},
    {211, "Buffer: %d [kB]"},
    {212, "%c%c%c%c       Initial %d Frames"},
    {213, "%.2lf sec"},
    {214, "%s %d Hz %d [Bits/Sample]"},
    {215, "Buffer: %d [kB]"},
    {216, "Total %4d Frames (initial %d)  %s"},
    {217, "Length: %.2lf sec  (%.2lf [Frames/sec])"},
    {218, "Size: %d x %d"},
    {219, "Buffer: %d [kB]"},
    {220, "File:\n%s\nhas not QX62 format."},
    {221, "File:\n%s\nhas not QX63 format."},
    {222, "Cannot open:\n%s\nfor writing."},
    {223, "File:\n%s\nhas no MJPG Video.\nCannot convert."},
    {224, "\nShould I convert it ?"},
    {232, "The file:\n%s\nends early; the output holds what was there."},
    {233, "Cannot open the help file:\n%s"},
    {234, "Cannot open:\n%s\nfor reading."},
    {235, "Not enough memory to read:\n%s"},
    {236, "Cannot write:\n%s"},
    {237,
     "The output:\n%s\nis the input file itself; a map never replaces its input.\nPlease name "
     "another file."},
    {238, "The output:\n%s\nis a folder. Please name a file."},
    {239, "Cannot put the output in place as:\n%s"},
    {240, "Written: %s (%d frames)"},
    {241, "Map written: %s"},
    {242, "%s already has the QX62 format; nothing was written."},
    {243, "%s is not an AVI or WAVE file; no map was written."},
    {244, "Stopped; nothing was written."},
    {245,
     "The file:\n%s\nchanged while it was converted (is another program still writing it?).\nIt "
     "was not replaced."},
    {246, "The file:\n%s\nholds a frame larger than any real frame.\nNothing was written."},
    {247, "The file:\n%s\nis damaged; the output holds what could be kept:\n"},
    {248, "The file:\n%s\nholds no frames.\nNothing was written."},
    {249,
     "The output:\n%s\nis the input file itself.\nTick \"use input file\" to replace it, or name "
     "another file."},
    {250, "Permission denied"},
    {251, "The disk is full"},
    {252, "No such file or folder"},
    {253, "The file system is read-only"},
    {254, "It is a folder"},
    {255, "Input/output error"},
    {256, "The file is too large"},
    {257, "The name is too long"},
    {258, "System error %d"},
    {259, "It is not a regular file (a FIFO, a device or a socket)"},
    {260, "The file would pass 4 GiB, the most one RIFF form can hold"},
    {261, "It is not a folder"},
    {262, "A conversion is running. Stop it and close? Nothing will be written."},
    {263, "%d%% · %.1f of %.1f MB"},
    {264, " · %s left"},
    {265, "%d%% - %s"},
    {267, "%s has no Motion-JPEG video; nothing was written"},
    {268,
     "cannot write %s: it is the input file itself; --in-place replaces an input, so nothing was "
     "read or written"},
    {269,
     "cannot write %s: it is the input file itself, and a map never replaces its input; nothing "
     "was read or written"},
    {270, "cannot open %s: %r"},
    {271, "out of memory while reading %s"},
    {272, "cannot create %s: %r"},
    {273, "cannot write %s: %r"},
    {274, "cannot put the output in place as %s: %r"},
    {275,
     "%s changed while it was converted (is another program still writing it?); it was not "
     "replaced"},
    {276, "%s: %r; nothing was written"},
    {277, "%s is not an AVI or WAVE file that can be read"},
    {278, "%s already has the QX62 flavour; nothing was written"},
    {279, "cannot write %s: %r; name a file, so nothing was read or written"},
    {280, "cannot write %s: %r; a conversion needs a regular file, so nothing was read or written"},
    {281, "%s holds no frames; nothing was written"},
    {282, "recovered %d of %d frames"},
    {283, "found %d of %d frames"},
    {284, "skipped %d bytes at byte %d..%d"},
    {285, "and %d more damaged stretches (%d bytes)"},
    {286, "size fields rebuilt: %d"},
    {287, "size fields wrong: %d"},
    {288, "damaged pictures kept as they are: %d"},
    {289, "frame counts rebuilt (the headers said %d)"},
    {290, "the headers claim %d frames"},
    {291, "the file ends early, at byte %d"},
    {292, "index entries that point at no chunk: %d"},
    {293, "no index"},
    {294, "%s: sound, %d frames"},
    {295, "%s: damaged: "},
    {296, "size of the chunk at byte %d: %d in the file, %d by its contents"},
    {297, "frame %d: damaged picture"},
    {298, "pictures that do not decode cleanly: %d"},
    {299, "frame %d: picture does not decode cleanly"},
    {300, "AVIQX62 -> AVI"},
    {301, "AVIQX62 -> AVI (still)"},
    {302, "AVI     -> AVIQX62"},
    {303, "AVI     -> AVIQX62 (still)"},
    {304, "AVI     -> AVI still"},
    {305, "AVI     -> Txt"},
    {320, "Too many symbolic links (a loop of links?)"},
    {321, "The names lie on different file systems"},
    {322, "Too many files are open"},
    {323, "Not enough memory"},
    {324, "The reader at the other end has gone"},
    {325, "No such device, or nobody reads from it"},
    {326, "It is in use"},
    {327, "It exists already"},
    {328, "The name or the request is not valid here"},
    {329, "The file is too large for this system"},
    {330, "The file is gone from the network file system"},
    {331, "The system was busy; try again"},
    {332, "The folder is not empty"},
    {333, "Too many links to the file"},
    {334, "No locks are available"},
    {335, "The file system does not support this"},
    {336, "The time ran out"},
    {337,
     "It names an open descriptor (standard output or the like), which a conversion cannot go back "
     "in"},
    {340, "%s does not fit the reference clip: %r; nothing was written"},
    {341, "%s does not fit the reference clip; nothing was written."},
    {342, "its pictures are %dx%d, the reference's %dx%d"},
    {343, "its frame chunks hold %d pictures, the reference's %d"},
    {344, "it holds chunks of stream %d, and the reference declares %d streams"},
    {345, "its stream %d holds what the reference's does not (pictures or sound)"},
    {346, "a sound chunk of %d bytes holds no whole number of the reference's %d-byte blocks"},
    {347, "the reference clip's headers read in place of its first %d bytes"},
    {348, "cannot take the headers of %s: %r"},
    {349, "it is no AVI clip with a movie list and a picture in its first frame"},
    {350, "stream chunks that no index names: %d"},
    {351, "found %d frames; the headers claim no frame count"},
    {352, "chunk names given back: %d"},
    {353, "movie lists rebuilt around their chunks: %d"},
    {354, "movie list headers lost: %d"},
    {355, "stream %s has lost its header: %d chunks of it kept, which no player shows"},
    {356, "cannot create a file in the folder %s: %r"},
    {357, "Cannot create a file in the folder:\n%s"},
    {400, "File"},
    {401, "Flavour"},
    {402, "Frames"},
    {403, "State"},
    {404, "Waiting"},
    {405, "Converting"},
    {406, "Done"},
    {407, "Stopped"},
    {408, "Not run: written to the same output as %s"},
    {500, help::kProgramEn},
    {501, help::kConvertEn},
    {502, help::kRepairEn},
    {503, help::kMapEn},
    {504, help::kCheckEn},
    {505, help::kClassifyEn},
    {506, help::kInfoEn},

    {1020, "Englisch"},
    {1021, "Deutsch"},
    {1022, "Französisch"},
    {1101, "Inf&o über RUV izadaveve..."},
    {1201, "AVI Dateien (*.avi)|*.avi|Alle Dateien (*.*)|*.*||"},
    {1202, "Textdateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*||"},
    {1203, "Keine Information vorhanden"},
    {1204, "Insgesamt %4d Bilder (%dx%d)  %s"},
    {1205, "Länge: %.2lf sek  (%.2lf [Bilder/sek])"},
    {1206, "Puffer: %d [kB]"},
    {1208, "%c%c%c%c      Vorweg %d Bilder"},
    {1209, "%.2lf sek  (%.2lf [Bilder/sek])"},
    {1210, "%d x %d  Farben: %s"},
    {1211, "Puffer: %d [kB]"},
    {1212, "%c%c%c%c      Vorweg %d Blöcke"},
    {1213, "%.2lf sek"},
    {1214, "%s %d Hz %d [Bits/Sample]"},
    {1215, "Puffer: %d [kB]"},
    {1216, "Insgesamt %4d Bilder (vorweg %d)  %s"},
    {1217, "Länge: %.2lf sek  (%.2lf [Bilder/sek])"},
    {1218, "Größe: %d x %d"},
    {1219, "Puffer: %d [kB]"},
    {1220, "Die Datei:\n%s\nhat nicht das QX62 Format."},
    {1221, "Die Datei:\n%s\nhat nicht das QX63 Format."},
    {1222, "Kann nicht die Datei:\n%s\nzum Schreiben öffnen."},
    {1223, "Die Datei:\n%s\nhat kein MJPG Video.\nKann nicht konvertiert werden."},
    {1224, "\nTrotzdem konvertieren ?"},
    {1232, "Die Datei:\n%s\nendet vorzeitig; die Ausgabe enthält, was vorhanden war."},
    {1233, "Kann die Hilfedatei nicht öffnen:\n%s"},
    {1234, "Kann die Datei:\n%s\nnicht zum Lesen öffnen."},
    {1235, "Nicht genug Speicher zum Lesen von:\n%s"},
    {1236, "Kann nicht schreiben:\n%s"},
    {1237,
     "Die Ausgabe:\n%s\nist die Eingabedatei selbst; eine Textdatei ersetzt nie ihre "
     "Eingabe.\nBitte eine andere Datei angeben."},
    {1238, "Die Ausgabe:\n%s\nist ein Ordner. Bitte eine Datei angeben."},
    {1239, "Kann die Ausgabe nicht ablegen als:\n%s"},
    {1240, "Geschrieben: %s (%d Bilder)"},
    {1241, "Textdatei geschrieben: %s"},
    {1242, "%s hat bereits das QX62 Format; es wurde nichts geschrieben."},
    {1243, "%s ist keine AVI- oder WAVE-Datei; es wurde keine Textdatei geschrieben."},
    {1244, "Abgebrochen; es wurde nichts geschrieben."},
    {1245,
     "Die Datei:\n%s\nhat sich während der Konvertierung geändert (schreibt ein anderes Programm "
     "noch daran?).\nSie wurde nicht ersetzt."},
    {1246,
     "Die Datei:\n%s\nenthält ein Bild, das größer ist als jedes echte Bild.\nEs wurde nichts "
     "geschrieben."},
    {1247, "Die Datei:\n%s\nist beschädigt; die Ausgabe enthält, was sich retten ließ:\n"},
    {1248, "Die Datei:\n%s\nenthält keine Bilder.\nEs wurde nichts geschrieben."},
    {1249,
     "Die Ausgabe:\n%s\nist die Eingabedatei selbst.\n\"Eingabe Datei benutzen\" ankreuzen, um sie "
     "zu ersetzen, oder eine andere Datei angeben."},
    {1250, "Zugriff verweigert"},
    {1251, "Der Datenträger ist voll"},
    {1252, "Datei oder Ordner nicht gefunden"},
    {1253, "Das Dateisystem ist schreibgeschützt"},
    {1254, "Es ist ein Ordner"},
    {1255, "Ein-/Ausgabefehler"},
    {1256, "Die Datei ist zu groß"},
    {1257, "Der Name ist zu lang"},
    {1258, "Systemfehler %d"},
    {1259, "Es ist keine gewöhnliche Datei (ein FIFO, ein Gerät oder ein Socket)"},
    {1260, "Die Datei würde 4 GiB überschreiten, das Höchstmaß einer RIFF-Form"},
    {1261, "Es ist kein Ordner"},
    {1262, "Eine Konvertierung läuft. Abbrechen und schließen? Es wird nichts geschrieben."},
    {1263, "%d%% · %.1f von %.1f MB"},
    {1264, " · noch %s"},
    {1265, "%d%% - %s"},
    {1267, "%s hat kein MJPG Video; es wurde nichts geschrieben"},
    {1268,
     "kann %s nicht schreiben: es ist die Eingabedatei selbst; --in-place ersetzt eine Eingabe, "
     "daher wurde nichts gelesen oder geschrieben"},
    {1269,
     "kann %s nicht schreiben: es ist die Eingabedatei selbst, und eine Textdatei ersetzt nie ihre "
     "Eingabe; es wurde nichts gelesen oder geschrieben"},
    {1270, "kann %s nicht öffnen: %r"},
    {1271, "nicht genug Speicher zum Lesen von %s"},
    {1272, "kann %s nicht anlegen: %r"},
    {1273, "kann %s nicht schreiben: %r"},
    {1274, "kann die Ausgabe nicht als %s ablegen: %r"},
    {1275,
     "%s hat sich während der Konvertierung geändert (schreibt ein anderes Programm noch daran?); "
     "sie wurde nicht ersetzt"},
    {1276, "%s: %r; es wurde nichts geschrieben"},
    {1277, "%s ist keine lesbare AVI- oder WAVE-Datei"},
    {1278, "%s hat bereits das QX62 Format; es wurde nichts geschrieben"},
    {1279,
     "kann %s nicht schreiben: %r; bitte eine Datei angeben, es wurde nichts gelesen oder "
     "geschrieben"},
    {1280,
     "kann %s nicht schreiben: %r; eine Konvertierung braucht eine gewöhnliche Datei, es wurde "
     "nichts gelesen oder geschrieben"},
    {1281, "%s enthält keine Bilder; es wurde nichts geschrieben"},
    {1282, "%d von %d Bildern gerettet"},
    {1283, "%d von %d Bildern gefunden"},
    {1284, "%d Bytes übersprungen bei Byte %d..%d"},
    {1285, "und %d weitere beschädigte Abschnitte (%d Bytes)"},
    {1286, "neu aufgebaute Größenangaben: %d"},
    {1287, "falsche Größenangaben: %d"},
    {1288, "unverändert behaltene beschädigte Bilder: %d"},
    {1289, "Bildzähler neu aufgebaut (die Köpfe nannten %d)"},
    {1290, "die Köpfe nennen %d Bilder"},
    {1291, "die Datei endet vorzeitig bei Byte %d"},
    {1292, "Indexeinträge, die auf keinen Block zeigen: %d"},
    {1293, "kein Index"},
    {1294, "%s: in Ordnung, %d Bilder"},
    {1295, "%s: beschädigt: "},
    {1296, "Größe des Blocks bei Byte %d: %d in der Datei, %d nach dem Inhalt"},
    {1297, "Bild %d: beschädigt"},
    {1298, "Bilder, die sich nicht fehlerfrei dekodieren lassen: %d"},
    {1299, "Bild %d: lässt sich nicht fehlerfrei dekodieren"},
    {1300, "AVIQX62 -> AVI"},
    {1301, "AVIQX62 -> AVI (Standbilder)"},
    {1302, "AVI     -> AVIQX62"},
    {1303, "AVI     -> AVIQX62 (Standbilder)"},
    {1304, "AVI     -> AVI Standbilder"},
    {1305, "AVI     -> Txt"},
    {1320, "Zu viele symbolische Links (eine Schleife?)"},
    {1321, "Die Namen liegen auf verschiedenen Dateisystemen"},
    {1322, "Zu viele Dateien sind geöffnet"},
    {1323, "Nicht genug Speicher"},
    {1324, "Der Leser am anderen Ende ist fort"},
    {1325, "Kein solches Gerät, oder niemand liest davon"},
    {1326, "Es ist in Gebrauch"},
    {1327, "Es ist bereits vorhanden"},
    {1328, "Der Name oder die Anforderung ist hier nicht gültig"},
    {1329, "Die Datei ist zu groß für dieses System"},
    {1330, "Die Datei ist im Netzwerk-Dateisystem verschwunden"},
    {1331, "Das System war beschäftigt; bitte erneut versuchen"},
    {1332, "Der Ordner ist nicht leer"},
    {1333, "Zu viele Links auf die Datei"},
    {1334, "Keine Sperren verfügbar"},
    {1335, "Das Dateisystem unterstützt das nicht"},
    {1336, "Die Zeit ist abgelaufen"},
    {1337,
     "Es bezeichnet einen offenen Deskriptor (etwa die Standardausgabe), in den eine Konvertierung "
     "nicht zurückschreiben kann"},
    {1340, "%s passt nicht zum Referenzclip: %r; es wurde nichts geschrieben"},
    {1341, "%s passt nicht zum Referenzclip; es wurde nichts geschrieben."},
    {1342, "seine Bilder sind %dx%d groß, die der Referenz %dx%d"},
    {1343, "seine Bildchunks enthalten %d Bilder, die der Referenz %d"},
    {1344, "es enthält Chunks von Stream %d, die Referenz hat %d Streams"},
    {1345, "sein Stream %d enthält anderes als der der Referenz (Bilder oder Ton)"},
    {1346, "ein Tonchunk von %d Bytes ist kein Vielfaches der %d-Byte-Blöcke der Referenz"},
    {1347, "die Köpfe des Referenzclips an Stelle seiner ersten %d Bytes gelesen"},
    {1348, "die Köpfe von %s können nicht übernommen werden: %r"},
    {1349, "es ist kein AVI-Clip mit Filmliste und einem Bild im ersten Frame"},
    {1350, "Datenblöcke, die kein Index nennt: %d"},
    {1351, "%d Bilder gefunden; die Köpfe nennen keine Bildzahl"},
    {1352, "Chunk-Namen wiederhergestellt: %d"},
    {1353, "Filmlisten um ihre Chunks neu aufgebaut: %d"},
    {1354, "Köpfe von Filmlisten verloren: %d"},
    {1355,
     "Stream %s hat seinen Kopf verloren: %d Chunks davon behalten, die kein Abspielprogramm "
     "zeigt"},
    {1356, "kann im Ordner %s keine Datei anlegen: %r"},
    {1357, "Kann im Ordner keine Datei anlegen:\n%s"},
    {1400, "Datei"},
    {1401, "Format"},
    {1402, "Bilder"},
    {1403, "Zustand"},
    {1404, "Wartet"},
    {1405, "Wird konvertiert"},
    {1406, "Fertig"},
    {1407, "Abgebrochen"},
    {1408, "Nicht ausgeführt: dieselbe Ausgabe wie %s"},
    {1500, help::kProgramDe},
    {1501, help::kConvertDe},
    {1502, help::kRepairDe},
    {1503, help::kMapDe},
    {1504, help::kCheckDe},
    {1505, help::kClassifyDe},
    {1506, help::kInfoDe},

    {2020, "Anglais"},
    {2021, "Allemand"},
    {2022, "Français"},
    {2101, "Inf&ormations sur clipmill..."},
    {2201, "Des fichiers AVI(*.avi)|*.avi|Tous les fichiers (*.*)|*.*||"},
    {2202, "Des fichiere de texte(*.txt)|*.txt|Tous les fichiers  (*.*)|*.*||"},
    {2203, "Aucune information n'est disponible"},
    {2204, "%4d images au total (%dx%d)  %s"},
    {2205, "Longueur: %.2lf sec  (%.2lf [images/sec])"},
    {2206, "Mémoire-tampon: %d [kB]"},
    {2208, "%c%c%c%c      %d images au initial"},
    {2209, "%.2lf sek  (%.2lf [images/sec])"},
    {2210, "%d x %d   Couleurs: %s"},
    {2211, "Mémoire-tampon: %d [kB]"},
    {2212, "%c%c%c%c      %d images au initial"},
    {2213, "%.2lf sek"},
    {2214, "%s %d Hz %d [Bits/Sample]"},
    {2215, "Mémoire-tampon: %d [kB]"},
    {2216, "%4d images au total (initial %d)  %s"},
    {2217, "Longueur: %.2lf sek  (%.2lf [images/sec])"},
    {2218, "Dimensions: %d x %d"},
    {2219, "Mémoire-tampon: %d [kB]"},
    {2220, "Le fichier:\n%s\nn'a pas le format QX62 MJPG."},
    {2221, "Le fichier:\n%s\nn'a pas le format QX63 MJPG."},
    {2222, "Le fichier:\n%s\nne peut pas être ouvert pour l'écriture."},
    {2223, "Le fichier:\n%s\nn'a pas de vidéo MJPG,\nne peut pas être converti."},
    {2224, "\nConvertir quand même?"},
    {2232, "Le fichier:\n%s\nse termine trop tôt; la sortie contient ce qui s'y trouvait."},
    {2233, "Impossible d'ouvrir le fichier d'aide:\n%s"},
    {2234, "Le fichier:\n%s\nne peut pas être ouvert pour la lecture."},
    {2235, "Mémoire insuffisante pour lire:\n%s"},
    {2236, "Impossible d'écrire:\n%s"},
    {2237,
     "La sortie:\n%s\nest le fichier d'entrée lui-même; un fichier texte ne remplace jamais son "
     "entrée.\nVeuillez indiquer un autre fichier."},
    {2238, "La sortie:\n%s\nest un dossier. Veuillez indiquer un fichier."},
    {2239, "Impossible de mettre la sortie en place sous:\n%s"},
    {2240, "Écrit: %s (%d images)"},
    {2241, "Fichier texte écrit: %s"},
    {2242, "%s a déjà le format QX62; rien n'a été écrit."},
    {2243, "%s n'est pas un fichier AVI ou WAVE; aucun fichier texte n'a été écrit."},
    {2244, "Arrêté; rien n'a été écrit."},
    {2245,
     "Le fichier:\n%s\na changé pendant la conversion (un autre programme l'écrit-il encore?).\nIl "
     "n'a pas été remplacé."},
    {2246,
     "Le fichier:\n%s\ncontient une image plus grande que toute image réelle.\nRien n'a été "
     "écrit."},
    {2247, "Le fichier:\n%s\nest endommagé; la sortie contient ce qui a pu être gardé:\n"},
    {2248, "Le fichier:\n%s\nne contient aucune image.\nRien n'a été écrit."},
    {2249,
     "La sortie:\n%s\nest le fichier d'entrée lui-même.\nCochez \"Utilisier le fichier d'entrée\" "
     "pour le remplacer, ou indiquez un autre fichier."},
    {2250, "Permission refusée"},
    {2251, "Le disque est plein"},
    {2252, "Fichier ou dossier introuvable"},
    {2253, "Le système de fichiers est en lecture seule"},
    {2254, "C'est un dossier"},
    {2255, "Erreur d'entrée/sortie"},
    {2256, "Le fichier est trop grand"},
    {2257, "Le nom est trop long"},
    {2258, "Erreur système %d"},
    {2259, "Ce n'est pas un fichier ordinaire (un FIFO, un périphérique ou un socket)"},
    {2260, "Le fichier dépasserait 4 Gio, le maximum d'une forme RIFF"},
    {2261, "Ce n'est pas un dossier"},
    {2262, "Une conversion est en cours. L'arrêter et fermer? Rien ne sera écrit."},
    {2263, "%d%% · %.1f sur %.1f Mo"},
    {2264, " · encore %s"},
    {2265, "%d%% - %s"},
    {2267, "%s n'a pas de vidéo MJPG; rien n'a été écrit"},
    {2268,
     "impossible d'écrire %s: c'est le fichier d'entrée lui-même; --in-place remplace une entrée, "
     "donc rien n'a été lu ni écrit"},
    {2269,
     "impossible d'écrire %s: c'est le fichier d'entrée lui-même, et un fichier texte ne remplace "
     "jamais son entrée; rien n'a été lu ni écrit"},
    {2270, "impossible d'ouvrir %s: %r"},
    {2271, "mémoire insuffisante pour lire %s"},
    {2272, "impossible de créer %s: %r"},
    {2273, "impossible d'écrire %s: %r"},
    {2274, "impossible de mettre la sortie en place sous %s: %r"},
    {2275,
     "%s a changé pendant la conversion (un autre programme l'écrit-il encore?); il n'a pas été "
     "remplacé"},
    {2276, "%s: %r; rien n'a été écrit"},
    {2277, "%s n'est pas un fichier AVI ou WAVE lisible"},
    {2278, "%s a déjà le format QX62; rien n'a été écrit"},
    {2279, "impossible d'écrire %s: %r; veuillez indiquer un fichier, rien n'a été lu ni écrit"},
    {2280,
     "impossible d'écrire %s: %r; une conversion a besoin d'un fichier ordinaire, rien n'a été lu "
     "ni écrit"},
    {2281, "%s ne contient aucune image; rien n'a été écrit"},
    {2282, "%d images sur %d récupérées"},
    {2283, "%d images sur %d trouvées"},
    {2284, "%d octets ignorés à l'octet %d..%d"},
    {2285, "et %d autres passages endommagés (%d octets)"},
    {2286, "champs de taille reconstruits: %d"},
    {2287, "champs de taille faux: %d"},
    {2288, "images endommagées gardées telles quelles: %d"},
    {2289, "nombres d'images reconstruits (les en-têtes disaient %d)"},
    {2290, "les en-têtes annoncent %d images"},
    {2291, "le fichier se termine trop tôt, à l'octet %d"},
    {2292, "entrées d'index qui ne désignent aucun bloc: %d"},
    {2293, "pas d'index"},
    {2294, "%s: intact, %d images"},
    {2295, "%s: endommagé: "},
    {2296, "taille du bloc à l'octet %d: %d dans le fichier, %d selon son contenu"},
    {2297, "image %d: endommagée"},
    {2298, "images qui ne se décodent pas sans erreur: %d"},
    {2299, "image %d: ne se décode pas sans erreur"},
    {2300, "AVIQX62 -> AVI"},
    {2301, "AVIQX62 -> AVI (images)"},
    {2302, "AVI     -> AVIQX62"},
    {2303, "AVI     -> AVIQX62 (images)"},
    {2304, "AVI     -> AVI images"},
    {2305, "AVI     -> Txt"},
    {2320, "Trop de liens symboliques (une boucle ?)"},
    {2321, "Les noms sont sur des systèmes de fichiers différents"},
    {2322, "Trop de fichiers sont ouverts"},
    {2323, "Mémoire insuffisante"},
    {2324, "Le lecteur à l'autre bout est parti"},
    {2325, "Aucun périphérique de ce nom, ou personne ne le lit"},
    {2326, "Il est en cours d'utilisation"},
    {2327, "Il existe déjà"},
    {2328, "Le nom ou la demande n'est pas valable ici"},
    {2329, "Le fichier est trop grand pour ce système"},
    {2330, "Le fichier a disparu du système de fichiers réseau"},
    {2331, "Le système était occupé; réessayez"},
    {2332, "Le dossier n'est pas vide"},
    {2333, "Trop de liens vers le fichier"},
    {2334, "Aucun verrou disponible"},
    {2335, "Le système de fichiers ne le permet pas"},
    {2336, "Le délai est dépassé"},
    {2337,
     "Il désigne un descripteur ouvert (comme la sortie standard), où une conversion ne peut pas "
     "revenir"},
    {2340, "%s ne correspond pas au clip de référence : %r ; rien n'a été écrit"},
    {2341, "%s ne correspond pas au clip de référence ; rien n'a été écrit."},
    {2342, "ses images font %dx%d, celles de la référence %dx%d"},
    {2343, "ses blocs d'image contiennent %d images, ceux de la référence %d"},
    {2344, "il contient des blocs du flux %d, et la référence déclare %d flux"},
    {2345, "son flux %d contient autre chose que celui de la référence (images ou son)"},
    {2346,
     "un bloc de son de %d octets n'est pas un multiple des blocs de %d octets de la référence"},
    {2347, "les en-têtes du clip de référence lus à la place de ses %d premiers octets"},
    {2348, "impossible de reprendre les en-têtes de %s : %r"},
    {2349, "ce n'est pas un clip AVI avec une liste de film et une image dans sa première trame"},
    {2350, "blocs de données qu'aucun index ne désigne: %d"},
    {2351, "%d images trouvées; les en-têtes n'annoncent aucun nombre d'images"},
    {2352, "noms de chunks rétablis : %d"},
    {2353, "listes de film reconstruites autour de leurs chunks : %d"},
    {2354, "en-têtes de listes de film perdus : %d"},
    {2355, "le flux %s a perdu son en-tête : %d chunks gardés, qu'aucun lecteur ne montre"},
    {2356, "impossible de créer un fichier dans le dossier %s: %r"},
    {2357, "Impossible de créer un fichier dans le dossier:\n%s"},
    {2400, "Fichier"},
    {2401, "Format"},
    {2402, "Images"},
    {2403, "État"},
    {2404, "En attente"},
    {2405, "Conversion en cours"},
    {2406, "Terminé"},
    {2407, "Arrêté"},
    {2408, "Non lancé: même sortie que %s"},
    {2500, help::kProgramFr},
    {2501, help::kConvertFr},
    {2502, help::kRepairFr},
    {2503, help::kMapFr},
    {2504, help::kCheckFr},
    {2505, help::kClassifyFr},
    {2506, help::kInfoFr},
};

// Texts of the dialog layouts, by layout (template id + language base) and control.
struct DialogEntry {
  // Dialog template id plus language base; for example 1102 is template 102 in German and 2100 is
  // template 100 in French.
  int layout;
  // Control id within that layout; the named constants such as kCaption and the bare numbers such
  // as 1002 are compared as plain ints, so they must not collide within a layout.
  int control;
  // Caption text for that control; like Entry::text it points at static storage.
  const char* text;
};

// Unlike kStrings, this table is grouped by dialog rather than sorted, so DialogText scans it
// linearly; if a layout and control pair appears twice, only the first row is ever returned.
constexpr DialogEntry kDialogTexts[] = {
    // Main dialog, 102 / 1102 / 2102.
    {102, kCaption, "Kovo RUV izadaveve"},
    {102, kInputGroup, "Input File"},
    {102, 1002, "Browse ..."},
    {102, 1004, "&more ..."},
    {102, kOutputGroup, "Output File"},
    {102, 1008, "use input file"},
    {102, 1005, "Browse ..."},
    {102, 1000, "&Start"},
    {1102, kCaption, "Kovo RUV izadaveve"},
    {1102, kInputGroup, "Eingabe Datei"},
    {1102, 1002, "Durchsuchen..."},
    {1102, 1004, "&mehr ..."},
    {1102, kOutputGroup, "Ausgabe Datei"},
    {1102, 1008, "Eingabe Datei benutzen"},
    {1102, 1005, "Durchsuchen..."},
    {1102, 1000, "&Start"},
    {2102, kCaption, "Kovo RUV izadaveve"},
    {2102, kInputGroup, "Fichier d'entrée"},
    {2102, 1002, "Parcourir..."},
    {2102, 1004, "En&core..."},
    {2102, kOutputGroup, "Fichier sortie"},
    {2102, 1008, "Utilisier le fichier d'entrée"},
    {2102, 1005, "Parcourir..."},
    {2102, 1000, "&Démarrage"},
    // About dialog, 100 / 1100 / 2100.
    {100, kCaption, "About RUV izadaveve"},
    {100, kAboutName, "Kovo RUV izadaveve"},
    {100, kAboutFor, "for KovoVIDEO Editing Products"},
    {100, kAboutVersion, "Win32 Version 4.0.0"},
    {100, 1, "OK"},
    {1100, kCaption, "Zu Ihrer Information"},
    {1100, kAboutName, "Kovo RUV izadaveve"},
    {1100, kAboutFor, "für KovoVIDEO Editing Produkte"},
    {1100, kAboutVersion, "Win32 Version 4.0.0"},
    {1100, 1, "OK"},
    {2100, kCaption, "pour votre information"},
    {2100, kAboutName, "Kovo RUV izadaveve"},
    {2100, kAboutFor, "pour des produits KovoVIDEO Editing"},
    {2100, kAboutVersion, "Win32 Version 4.0.0"},
    {2100, 1, "OK"},
    // Information dialog, 129 (English only).
    {129, kCaption, "AVI-File Information"},
    {129, kParameterGroup, "Parameter"},
    {129, 1023, "Video"},
    {129, 1022, "Audio"},
};

}  // namespace

// Returns the caption stored for a control in a given layout, found by matching both keys in
// kDialogTexts.
const char* DialogText(int layout, int control) {
  // A linear scan is used because the rows are in no sorted order; with a few dozen rows the cost
  // is a handful of comparisons per call.
  for (const DialogEntry& entry : kDialogTexts) {
    // Both keys must match, so control 1002 in layout 102 gives "Browse ..." while the same
    // control in 1102 gives the German caption.
    if (entry.layout == layout && entry.control == control) return entry.text;
  }
  // A missing pair yields an empty string rather than nullptr, unlike LoadString. For example,
  // layout 1129 matches nothing because the information dialog has rows only for English layout
  // 129.
  return "";
}

// Maps an error code to the English-block id of a reason text. Callers add a language base
// themselves, as ReasonText does.
int ReasonId(int error) {
  // Several errno values share one reason where the user-facing meaning is the same, for example
  // EACCES and EPERM both read as denied.
  switch (error) {
    case EACCES:
    case EPERM:
      return kReasonDenied;
    case ENOSPC:
    case EDQUOT:
      return kReasonDiskFull;
    // ENOTDIR is reported as not found, because a path component that is not a folder means the
    // named file cannot be reached.
    case ENOENT:
    case ENOTDIR:
      return kReasonNotFound;
    case EROFS:
      return kReasonReadOnly;
    case EISDIR:
      return kReasonFolder;
    case EIO:
      return kReasonIo;
    case EFBIG:
      return kReasonTooLarge;
    case ENAMETOOLONG:
      return kReasonNameTooLong;
    // The platform:: codes travel through the same int as errno values, so each must differ from
    // every errno case label here; a duplicate case value would stop this switch from compiling.
    case platform::kErrorNotRegularFile:
      return kReasonNotRegular;
    case platform::kErrorRiffTooLarge:
      return kReasonPastFourGiB;
    case platform::kErrorNotFolder:
      return kReasonNotFolder;
    case platform::kErrorDescriptorName:
      return kReasonDescriptor;
    case ELOOP:
      return kReasonLinkLoop;
    case EXDEV:
      return kReasonOtherDevice;
    case EMFILE:
    case ENFILE:
      return kReasonTooManyOpen;
    case ENOMEM:
      return kReasonNoMemory;
    case EPIPE:
      return kReasonPipeClosed;
    case ENXIO:
    case ENODEV:
      return kReasonNoDevice;
    case EBUSY:
    case ETXTBSY:
      return kReasonBusy;
    case EEXIST:
      return kReasonExists;
    case EINVAL:
      return kReasonInvalid;
    case EOVERFLOW:
      return kReasonOverflow;
    case ESTALE:
      return kReasonStale;
    // EAGAIN and EINTR both mean the call may succeed if repeated, so they share the try-again
    // text.
    case EAGAIN:
    case EINTR:
      return kReasonTryAgain;
    case ENOTEMPTY:
      return kReasonNotEmpty;
    case EMLINK:
      return kReasonTooManyLinks;
    case ENOLCK:
      return kReasonNoLocks;
    case EOPNOTSUPP:
      return kReasonNotSupported;
    case ETIMEDOUT:
      return kReasonTimedOut;
    // Any code not listed, including 0, falls to kReasonOther, whose text ReasonText formats with
    // the numeric code itself.
    default:
      return kReasonOther;
  }
}

// Builds the localized reason text for an error code by taking the id from ReasonId and the text
// from LoadString in the requested language block.
std::string ReasonText(int error, int languageBase) {
  const int id = ReasonId(error);
  // Adding the base picks the language. With base 1000, an id in the 250s lands on the matching
  // 1250s German row.
  const char* text = LoadString(id + languageBase);
  // An empty result means the chosen language block has no row for this reason id; no fallback to
  // English is attempted.
  if (text == nullptr) return "";
  // Every reason except kReasonOther is returned as it stands. Their texts hold no format
  // specifiers and are never passed to snprintf.
  if (id != kReasonOther) return text;
  // Formatted output longer than 79 characters is cut off by snprintf, which always writes a
  // terminating NUL into this buffer.
  char buffer[80];
  // The kReasonOther text is used as a format with one int argument. For example, a format such as
  // "System error %d" with error 95 yields "System error 95".
  std::snprintf(buffer, sizeof buffer, text, error);
  return buffer;
}

// Looks up the message id in the requested language and combines it with a file or path name
// through convert::WithName.
std::string MessageText(int id, const std::string& name, int languageBase) {
  const char* text = LoadString(id + languageBase);
  // When the id has no text in that language, the bare name is returned, so the caller still gets
  // something to show.
  return text == nullptr ? name : convert::WithName(text, name);
}

namespace {

// Binary search shared by both string tables. Table must be a built-in array of rows with id and
// text members, sorted ascending by id; an unsorted table makes the result unreliable.
template <typename Table>
const char* Find(const Table& table, int id) {
  // std::end on a built-in array gives a pointer one past the last row, which doubles as the
  // not-found marker.
  const auto* end = std::end(table);
  // The comparator orders rows by id against the int key, so lower_bound returns the first row
  // whose id is not less than id. For example, searching kStrings for 207 stops at the row for
  // 208.
  const auto* found = std::lower_bound(std::begin(table), end, id,
                                       [](const auto& e, int key) { return e.id < key; });
  // The found row must also equal the key. In the 207 case the row holds 208, so nullptr is
  // returned; with duplicate ids, the first is chosen.
  return found != end && found->id == id ? found->text : nullptr;
}

}  // namespace

// Returns the text for an id in any language block, or nullptr when neither table has it.
const char* LoadString(int id) {
  // The local table is searched first, so if an id appears in both tables, its kStrings text wins
  // and the results:: row for it is never seen.
  const char* text = Find(kStrings, id);
  // Ids absent from kStrings, such as gaps like 207 or 225 to 231, are looked up in
  // results::kTexts, which Find also requires to be sorted by id.
  return text != nullptr ? text : Find(results::kTexts, id);
}

// Lists every id LoadString can look up, across both tables and all language blocks, in ascending
// order.
std::vector<int> StringIds() {
  std::vector<int> ids;
  // Reserving the exact combined count means the two push loops never reallocate.
  ids.reserve(std::size(kStrings) + std::size(results::kTexts));
  for (const Entry& entry : kStrings) ids.push_back(entry.id);
  // Appending the second table after the first leaves the vector unsorted overall even though each
  // table is sorted on its own.
  for (const results::Text& entry : results::kTexts) ids.push_back(entry.id);
  // Sorting merges the two tables' ids into one ascending order. Duplicates are not removed, so an
  // id present in both tables appears twice.
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace texts
