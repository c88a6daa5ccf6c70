// The string table's words for what became of each file of a run: the
// lines clipmill-cli prints about a file and about a batch, the desktop
// queue's rows and the counts both show. Kept apart from the rest of the
// table (string_table.cpp searches both); included by string_table.cpp only.
// Sorted by identifier. In the lines, "%s" is the file, "%o" where its
// output went (" -> 'OUTPUT'" or " in place"), "%r" the rest of the line (an
// account, a reason, a name) and "%d" a number.
#pragma once

#include <algorithm>
#include <iterator>

namespace texts::results {

// One entry of the table: a text and the identifier it is searched by. Each language's block
// repeats the English identifiers 409 to 449 plus that language's base, 1000 for German and 2000
// for French, so one identifier plus the current base finds the text in the chosen language.
struct Text {
  int id;
  const char* text;
};

// Each language block must hold every identifier of the others, with the same placeholders, since
// one identifier serves all three. Placeholders may move within a sentence, as "%s%o konvertiert"
// shows, but when FillNumbers fills a text its "%d" take the numbers in the order given, so each
// language keeps the English order: 409 puts the done count before the total, and so does 2409.
// OneLine turns the "\n\n" of 444 into one blank, should it be shown on one line.
inline constexpr Text kTexts[] = {
    {409, "%d of %d files converted"},
    {410, "converted %s%o"},
    {411, "mapped %s%o"},
    {412, "copied %s%o: it was sound, nothing to repair"},
    {413, "recovered %s%o: %r"},
    {414, "mapped %s%o: %r"},
    {415,
     "cut short %s%o: it ends early, at byte %d; the output holds what was there, as a complete "
     "file"},
    {416, "mapped %s%o: it ends early, at byte %d, inside a list; the map stops there"},
    {417,
     "warning: %s ends early, at byte %d; the output holds what was there, as a complete file"},
    {418, "warning: %s ends early, at byte %d, inside a list; the map stops there"},
    {419, "warning: %s: %r"},
    {420, "skipped %s: %r exists"},
    {421, "%s exists; left alone, nothing was written"},
    {422, "cancelled; nothing was written"},
    {423, "not converted %s: %r"},
    {424, "not mapped %s: %r"},
    {425, "not repaired %s: %r"},
    {426, "%r; nothing was written"},
    {427, "not converted; nothing was written"},
    {428, " in place"},
    {429, "refused"},
    {430, "%d of %d files mapped"},
    {431, "%d of %d files sound and copied"},
    {432, ", %d recovered (frames lost or pictures damaged)"},
    {433, ", %d cut off (the file ended early)"},
    {434, ", %d skipped (the output exists)"},
    {435, "; not converted in full: %s"},
    {436, "; not mapped in full: %s"},
    {437, "; not repaired in full: %s"},
    {438, "Recovered: %s"},
    {439, "Cut off: the file ends early, at byte %d"},
    {440, "cancelled; no file was finished, nothing was written"},
    {441, "cancelled; %d of %d files were finished: %s; nothing else was written"},
    {442, "Declined"},
    {443, "Stopped; Esc again stops the queue"},
    {444,
     "%d files of the queue have outputs already. Replace them?\n\nNo keeps them as they are."},
    {445, "&Remove"},
    {446, "Move &up"},
    {447, "Move &down"},
    {448, "Run &again"},
    {449, "&Open the output folder"},

    {1409, "%d von %d Dateien konvertiert"},
    {1410, "%s%o konvertiert"},
    {1411, "Karte von %s%o geschrieben"},
    {1412, "%s%o kopiert: die Datei war heil, nichts zu reparieren"},
    {1413, "%s%o gerettet: %r"},
    {1414, "Karte von %s%o geschrieben: %r"},
    {1415,
     "%s%o gekürzt: die Datei endet vorzeitig bei Byte %d; die Ausgabe enthält, was da war, als "
     "vollständige Datei"},
    {1416,
     "Karte von %s%o geschrieben: die Datei endet vorzeitig bei Byte %d, mitten in einer Liste; "
     "die Karte endet dort"},
    {1417,
     "Warnung: %s endet vorzeitig bei Byte %d; die Ausgabe enthält, was da war, als vollständige "
     "Datei"},
    {1418, "Warnung: %s endet vorzeitig bei Byte %d, mitten in einer Liste; die Karte endet dort"},
    {1419, "Warnung: %s: %r"},
    {1420, "%s übersprungen: %r gibt es schon"},
    {1421, "%s gibt es schon; nicht angetastet, nichts wurde geschrieben"},
    {1422, "abgebrochen; nichts wurde geschrieben"},
    {1423, "%s nicht konvertiert: %r"},
    {1424, "keine Karte von %s: %r"},
    {1425, "%s nicht repariert: %r"},
    {1426, "%r; nichts wurde geschrieben"},
    {1427, "nicht konvertiert; nichts wurde geschrieben"},
    {1428, " an Ort und Stelle"},
    {1429, "abgelehnt"},
    {1430, "%d von %d Karten geschrieben"},
    {1431, "%d von %d Dateien heil und kopiert"},
    {1432, ", %d gerettet (Bilder verloren oder beschädigt)"},
    {1433, ", %d gekürzt (die Datei endete vorzeitig)"},
    {1434, ", %d übersprungen (die Ausgabe gibt es schon)"},
    {1435, "; nicht vollständig konvertiert: %s"},
    {1436, "; Karte nicht vollständig: %s"},
    {1437, "; nicht vollständig repariert: %s"},
    {1438, "Gerettet: %s"},
    {1439, "Gekürzt: die Datei endet vorzeitig bei Byte %d"},
    {1440, "abgebrochen; keine Datei wurde fertig, nichts wurde geschrieben"},
    {1441, "abgebrochen; %d von %d Dateien wurden fertig: %s; sonst wurde nichts geschrieben"},
    {1442, "Abgelehnt"},
    {1443, "Angehalten; Esc noch einmal hält die Warteschlange an"},
    {1444,
     "%d Dateien der Warteschlange haben schon eine Ausgabe. Ersetzen?\n\nNein lässt sie, wie sie "
     "sind."},
    {1445, "&Entfernen"},
    {1446, "Nach &oben"},
    {1447, "Nach &unten"},
    {1448, "&Noch einmal ausführen"},
    {1449, "Ausgabeordner ö&ffnen"},

    {2409, "%d fichiers sur %d convertis"},
    {2410, "%s%o converti"},
    {2411, "carte de %s%o écrite"},
    {2412, "%s%o copié: le fichier était sain, rien à réparer"},
    {2413, "%s%o récupéré: %r"},
    {2414, "carte de %s%o écrite: %r"},
    {2415,
     "%s%o tronqué: le fichier se termine trop tôt, à l'octet %d; la sortie contient ce qui s'y "
     "trouvait, en fichier complet"},
    {2416,
     "carte de %s%o écrite: le fichier se termine trop tôt, à l'octet %d, dans une liste; la "
     "carte s'arrête là"},
    {2417,
     "attention: %s se termine trop tôt, à l'octet %d; la sortie contient ce qui s'y trouvait, en "
     "fichier complet"},
    {2418, "attention: %s se termine trop tôt, à l'octet %d, dans une liste; la carte s'arrête là"},
    {2419, "attention: %s: %r"},
    {2420, "%s sauté: %r existe déjà"},
    {2421, "%s existe déjà; laissé tel quel, rien n'a été écrit"},
    {2422, "annulé; rien n'a été écrit"},
    {2423, "%s non converti: %r"},
    {2424, "pas de carte de %s: %r"},
    {2425, "%s non réparé: %r"},
    {2426, "%r; rien n'a été écrit"},
    {2427, "non converti; rien n'a été écrit"},
    {2428, " sur place"},
    {2429, "refusé"},
    {2430, "%d cartes sur %d écrites"},
    {2431, "%d fichiers sur %d sains et copiés"},
    {2432, ", %d récupérés (images perdues ou abîmées)"},
    {2433, ", %d tronqués (le fichier se terminait trop tôt)"},
    {2434, ", %d sautés (la sortie existe déjà)"},
    {2435, "; pas entièrement convertis: %s"},
    {2436, "; cartes pas entières: %s"},
    {2437, "; pas entièrement réparés: %s"},
    {2438, "Récupéré: %s"},
    {2439, "Tronqué: le fichier se termine trop tôt, à l'octet %d"},
    {2440, "annulé; aucun fichier n'a été fini, rien n'a été écrit"},
    {2441, "annulé; %d fichiers sur %d ont été finis: %s; rien d'autre n'a été écrit"},
    {2442, "Refusé"},
    {2443, "Arrêté; Échap encore une fois arrête la file d'attente"},
    {2444,
     "%d fichiers de la file d'attente ont déjà une sortie. Les remplacer?\n\nNon les laisse tels "
     "quels."},
    {2445, "&Retirer"},
    {2446, "Monter"},
    {2447, "Descendre"},
    {2448, "Exécuter à &nouveau"},
    {2449, "&Ouvrir le dossier de sortie"},
};

// std::is_sorted is constexpr since C++20, so an entry added out of order stops the build instead
// of misleading the search by identifier. The check compares with <, so two equal neighbouring
// identifiers still pass it.
static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts),
                             [](const Text& a, const Text& b) { return a.id < b.id; }),
              "searched by identifier");

}  // namespace texts::results
