<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl" sourcelanguage="en">
<context>
    <name>Captions</name>
    <message>
        <source>Quillomar – survey</source>
        <translation>Quillomar – przegląd</translation>
    </message>
    <message>
        <source>First</source>
        <translation>Pierwsze</translation>
    </message>
    <message>
        <source>primes</source>
        <translation>liczb pierwszych</translation>
    </message>
    <message>
        <source>Primes below</source>
        <translation>Liczby pierwsze poniżej</translation>
    </message>
    <message>
        <source>primes.txt of the folder</source>
        <translation>primes.txt z folderu</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wybierz…</translation>
    </message>
    <message>
        <source>Pattern: the first K =</source>
        <translation>Wzór: pierwsze K =</translation>
    </message>
    <message>
        <source>x axis:</source>
        <translation>Oś x:</translation>
    </message>
    <message>
        <source>index</source>
        <translation>indeks</translation>
    </message>
    <message>
        <source>prime</source>
        <translation>liczba pierwsza</translation>
    </message>
    <message>
        <source>prime, log scale</source>
        <translation>liczba pierwsza, skala logarytmiczna</translation>
    </message>
    <message>
        <source>Export size:</source>
        <translation>Rozmiar eksportu:</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
    <message>
        <source>the export size must be WIDTH×HEIGHT in pixels, each from %2 to %3, not &quot;%1&quot;</source>
        <translation>rozmiar eksportu to SZEROKOŚĆ×WYSOKOŚĆ w pikselach, każda od %2 do %3, a nie „%1”</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>Różnice</translation>
    </message>
    <message>
        <source>Equals</source>
        <translation>Równowagi</translation>
    </message>
    <message>
        <source>Siblings</source>
        <translation>Rodzeństwo</translation>
    </message>
    <message>
        <source>Sibling shares</source>
        <translation>Udziały rodzeństwa</translation>
    </message>
    <message>
        <source>Optimum</source>
        <translation>Optimum</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Wzór</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Wiersze</translation>
    </message>
    <message>
        <source>Export PNG…</source>
        <translation>Eksport PNG…</translation>
    </message>
    <message>
        <source>Export SVG…</source>
        <translation>Eksport SVG…</translation>
    </message>
    <message>
        <source>Whole chart</source>
        <translation>Cały wykres</translation>
    </message>
    <message>
        <source>Zoom: drag over the chart · whole chart: right click, double click or Esc</source>
        <translation>Powiększ: zaznacz obszar myszą · cały wykres: prawy przycisk, dwuklik lub Esc</translation>
    </message>
    <message>
        <source>The difference by the parity of the index and where 2 went</source>
        <translation>Różnica według parzystości indeksu i szalki, na którą trafiła 2</translation>
    </message>
    <message>
        <source>even index, 2 in the upper pan</source>
        <translation>indeks parzysty, 2 na szalce górnej</translation>
    </message>
    <message>
        <source>even index, 2 in the lower pan</source>
        <translation>indeks parzysty, 2 na szalce dolnej</translation>
    </message>
    <message>
        <source>odd index, 2 in the upper pan</source>
        <translation>indeks nieparzysty, 2 na szalce górnej</translation>
    </message>
    <message>
        <source>odd index, 2 in the lower pan</source>
        <translation>indeks nieparzysty, 2 na szalce dolnej</translation>
    </message>
    <message>
        <source>Counts from the survey&apos;s summary</source>
        <translation>Liczności z podsumowania przeglądu</translation>
    </message>
    <message>
        <source>Counts from the rows shown</source>
        <translation>Liczności z wierszy w oknie</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Razem</translation>
    </message>
    <message>
        <source>Equals count per group of primes against C·p/ln²p</source>
        <translation>Liczba równowag w przedziałach kolejnych liczb wobec C·p/ln²p</translation>
    </message>
    <message>
        <source>Siblings as a share of the later primes of the range, per group of primes</source>
        <translation>Rodzeństwo jako udział późniejszych liczb zakresu, w przedziałach kolejnych liczb</translation>
    </message>
    <message>
        <source>Distribution of the sibling share (every prime, zeros included)</source>
        <translation>Rozkład udziału rodzeństwa (wszystkie liczby, z zerami)</translation>
    </message>
    <message>
        <source>Share of the primes so far at which the greedy rule misses the optimum</source>
        <translation>Udział liczb, przy których reguła zachłanna chybia optimum (narastająco)</translation>
    </message>
    <message>
        <source>The optimum is computed only for the first primes in order</source>
        <translation>Optimum liczone tylko dla kolejnych pierwszych liczb pierwszych</translation>
    </message>
    <message>
        <source>Pure flows of the first %1 primes (row: index of the prime, column: position from 2)</source>
        <translation>Przepływy czyste pierwszych %1 liczb (wiersz: indeks liczby, kolumna: pozycja od 2)</translation>
    </message>
    <message>
        <source>Pure flows: no rows</source>
        <translation>Przepływy czyste: brak wierszy</translation>
    </message>
    <message>
        <source>^ upper pan</source>
        <translation>^ szalka górna</translation>
    </message>
    <message>
        <source>v lower pan</source>
        <translation>v szalka dolna</translation>
    </message>
    <message>
        <source>a pixel is the share of ^ it covers</source>
        <translation>piksel: udział ^ w obejmowanym obszarze</translation>
    </message>
    <message>
        <source>prime %1 (index %2), position %3 (%4): ^ upper pan</source>
        <translation>liczba %1 (indeks %2), pozycja %3 (%4): ^ szalka górna</translation>
    </message>
    <message>
        <source>prime %1 (index %2), position %3 (%4): v lower pan</source>
        <translation>liczba %1 (indeks %2), pozycja %3 (%4): v szalka dolna</translation>
    </message>
    <message>
        <source>Position (index of the placed prime)</source>
        <translation>Pozycja (indeks umieszczanej liczby)</translation>
    </message>
    <message>
        <source>Prime</source>
        <translation>Liczba pierwsza</translation>
    </message>
    <message>
        <source>Prime (log scale)</source>
        <translation>Liczba pierwsza (skala logarytmiczna)</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Indeks</translation>
    </message>
    <message>
        <source>Index (log scale)</source>
        <translation>Indeks (skala logarytmiczna)</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Udział</translation>
    </message>
    <message>
        <source>Share of the primes</source>
        <translation>Udział liczb pierwszych</translation>
    </message>
    <message>
        <source>Sibling share (siblings / later primes)</source>
        <translation>Udział rodzeństwa (rodzeństwo / późniejsze liczby)</translation>
    </message>
    <message>
        <source>minimum</source>
        <translation>minimum</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>średnia</translation>
    </message>
    <message>
        <source>maximum</source>
        <translation>maksimum</translation>
    </message>
    <message>
        <source>missed optimum</source>
        <translation>chybione optimum</translation>
    </message>
    <message>
        <source>C·p/ln²p, C = %1 (least squares)</source>
        <translation>C·p/ln²p, C = %1 (najmniejsze kwadraty)</translation>
    </message>
    <message>
        <source>¼</source>
        <translation>¼</translation>
    </message>
    <message>
        <source>difference %1</source>
        <translation>różnica %1</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>The shares are drawn once the survey&apos;s end of siblings is known</source>
        <translation>Udziały pojawią się, gdy przegląd poda, do którego indeksu liczy rodzeństwo</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>the primes below %1</source>
        <translation>liczby pierwsze poniżej %1</translation>
    </message>
    <message>
        <source>the list %1</source>
        <translation>lista %1</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Różnica</translation>
    </message>
    <message>
        <source>Two</source>
        <translation>Dwójka</translation>
    </message>
    <message>
        <source>Jump to the number</source>
        <translation>Skocz do liczby</translation>
    </message>
    <message>
        <source>Jump</source>
        <translation>Skocz</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>Eksport CSV…</translation>
    </message>
    <message>
        <source>Every row of the survey (%1)</source>
        <translation>Wszystkie wiersze przeglądu (%1)</translation>
    </message>
    <message>
        <source>The rows of this page (%1)</source>
        <translation>Wiersze tej strony (%1)</translation>
    </message>
    <message>
        <source>Writing the rows…</source>
        <translation>Zapisuję wiersze…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Export cancelled; %1 was not written.</source>
        <translation>Eksport przerwany; nie zapisano %1.</translation>
    </message>
    <message>
        <source>Rows %1–%2 of %3</source>
        <translation>Wiersze %1–%2 z %3</translation>
    </message>
    <message>
        <source>No rows</source>
        <translation>Brak wierszy</translation>
    </message>
    <message>
        <source>There is no number %1 in the rows.</source>
        <translation>Nie ma liczby %1 w wierszach.</translation>
    </message>
    <message>
        <source>Choose a range and press Start.</source>
        <translation>Wybierz zakres i naciśnij Start.</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Wczytuję…</translation>
    </message>
    <message>
        <source>Survey in progress…</source>
        <translation>Przegląd trwa…</translation>
    </message>
    <message>
        <source>Stopping…</source>
        <translation>Zatrzymuję…</translation>
    </message>
    <message>
        <source>%1 of the work · %2 left</source>
        <translation>%1 pracy · zostało %2</translation>
    </message>
    <message>
        <source>%1 of %2 primes</source>
        <translation>%1 z %2 liczb pierwszych</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message numerus="yes">
        <source>Done: %1 row(s) in %2 s.</source>
        <translation>
            <numerusform>Gotowe: %1 wiersz w %2 s.</numerusform>
            <numerusform>Gotowe: %1 wiersze w %2 s.</numerusform>
            <numerusform>Gotowe: %1 wierszy w %2 s.</numerusform>
        </translation>
    </message>
    <message>
        <source> Largest |difference| %1 (%2) · most equals %3 (%4) · most siblings %5 (%6)</source>
        <translation> Największa |różnica| %1 (%2) · najwięcej równowag %3 (%4) · najwięcej rodzeństwa %5 (%6)</translation>
    </message>
    <message>
        <source> · missed optimum: %1</source>
        <translation> · chybione optimum: %1</translation>
    </message>
    <message numerus="yes">
        <source>Stopped: %1 row(s) of %2.</source>
        <translation>
            <numerusform>Zatrzymano: %1 wiersz z %2.</numerusform>
            <numerusform>Zatrzymano: %1 wiersze z %2.</numerusform>
            <numerusform>Zatrzymano: %1 wierszy z %2.</numerusform>
        </translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>Błąd: %1</translation>
    </message>
    <message>
        <source> Progress not kept: %1</source>
        <translation> Postęp nie został zachowany: %1</translation>
    </message>
    <message>
        <source>Choose a folder with a primes.txt file.</source>
        <translation>Wybierz folder z plikiem primes.txt.</translation>
    </message>
    <message>
        <source>Saved %1</source>
        <translation>Zapisano %1</translation>
    </message>
    <message>
        <source>Prime %1</source>
        <translation>Liczba %1</translation>
    </message>
    <message>
        <source>Computing…</source>
        <translation>Liczę…</translation>
    </message>
    <message>
        <source>Greedy pans, difference %1</source>
        <translation>Szalki zachłanne, różnica %1</translation>
    </message>
    <message>
        <source>Optimal split, difference %1</source>
        <translation>Podział optymalny, różnica %1</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>… i jeszcze %1</translation>
    </message>
    <message>
        <source>The optimal split is computed only for the first primes in order.</source>
        <translation>Podział optymalny liczony tylko dla kolejnych pierwszych liczb pierwszych.</translation>
    </message>
    <message>
        <source>The optimal split is computed for primes up to %1.</source>
        <translation>Podział optymalny liczony dla liczb do %1.</translation>
    </message>
    <message>
        <source>Pans, flow and siblings are shown for the first %1 indexes.</source>
        <translation>Szalki, przepływ i rodzeństwo są pokazywane dla pierwszych %1 indeksów.</translation>
    </message>
    <message>
        <source>Pure flow, from 2 up</source>
        <translation>Przepływ czysty, od 2 w górę</translation>
    </message>
    <message>
        <source>First siblings (%1 of %2)</source>
        <translation>Pierwsze rodzeństwo (%1 z %2)</translation>
    </message>
    <message>
        <source>No siblings.</source>
        <translation>Brak rodzeństwa.</translation>
    </message>
    <message>
        <source>Least positive state of the walk: %1 (a later prime is a sibling when its state before this one lies in [%2, 0])</source>
        <translation>Najmniejszy dodatni stan ścieżki: %1 (późniejsza liczba jest rodzeństwem, gdy jej stan przed tą leży w [%2, 0])</translation>
    </message>
    <message>
        <source>The walk never goes above 0 (a later prime is a sibling when its state before this one is at most 0)</source>
        <translation>Ścieżka nie wychodzi ponad 0 (późniejsza liczba jest rodzeństwem, gdy jej stan przed tą jest co najwyżej 0)</translation>
    </message>
    <message>
        <source>The search for more stopped at index %1.</source>
        <translation>Szukanie dalszych zatrzymane na indeksie %1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>%1%</source>
        <comment>a percentage</comment>
        <translation>%1&#xa0;%</translation>
    </message>
    <message>
        <source>×</source>
        <comment>the sign in 2×10⁶</comment>
        <translation>·</translation>
    </message>
    <message numerus="yes">
        <source>%1 · %2 prime(s) per group · %3</source>
        <translation>
            <numerusform>%1 · %2 liczba w przedziale · %3</numerusform>
            <numerusform>%1 · %2 liczby w przedziale · %3</numerusform>
            <numerusform>%1 · %2 liczb w przedziale · %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the first %1 prime(s)</source>
        <translation>
            <numerusform>pierwsza %1 liczba pierwsza</numerusform>
            <numerusform>pierwsze %1 liczby pierwsze</numerusform>
            <numerusform>pierwsze %1 liczb pierwszych</numerusform>
        </translation>
    </message>
    <message>
        <source>Index %1 · prime %2 · difference %3 · equals %4 · 2 in the upper pan · siblings %5</source>
        <translation>Indeks %1 · liczba %2 · różnica %3 · równowagi %4 · 2 na szalce górnej · rodzeństwo %5</translation>
    </message>
    <message>
        <source>Index %1 · prime %2 · difference %3 · equals %4 · 2 in the lower pan · siblings %5</source>
        <translation>Indeks %1 · liczba %2 · różnica %3 · równowagi %4 · 2 na szalce dolnej · rodzeństwo %5</translation>
    </message>
    <message numerus="yes">
        <source>Upper pan: %1 prime(s), sum %2</source>
        <translation>
            <numerusform>Szalka górna: %1 liczba, suma %2</numerusform>
            <numerusform>Szalka górna: %1 liczby, suma %2</numerusform>
            <numerusform>Szalka górna: %1 liczb, suma %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Lower pan: %1 prime(s), sum %2</source>
        <translation>
            <numerusform>Szalka dolna: %1 liczba, suma %2</numerusform>
            <numerusform>Szalka dolna: %1 liczby, suma %2</numerusform>
            <numerusform>Szalka dolna: %1 liczb, suma %2</numerusform>
        </translation>
    </message>
    <message>
        <source>Parity of the index, pan of 2 (^ upper, v lower), primes</source>
        <translation>Parzystość indeksu, szalka dwójki (^ górna, v dolna), liczba liczb</translation>
    </message>
    <message>
        <source>even, 2 ^</source>
        <translation>parzysty, 2 ^</translation>
    </message>
    <message>
        <source>even, 2 v</source>
        <translation>parzysty, 2 v</translation>
    </message>
    <message>
        <source>odd, 2 ^</source>
        <translation>nieparzysty, 2 ^</translation>
    </message>
    <message>
        <source>odd, 2 v</source>
        <translation>nieparzysty, 2 v</translation>
    </message>
    <message>
        <source>Double-click a row: pans, pure flow, siblings.</source>
        <translation>Dwuklik na wierszu: szalki, przepływ, rodzeństwo.</translation>
    </message>
    <message>
        <source>%1: a whole number from 1 to %2 is needed, not &quot;%3&quot;</source>
        <translation>%1: potrzebna liczba całkowita od 1 do %2, a nie „%3”</translation>
    </message>
    <message>
        <source>Equals / Σ 1/ln q</source>
        <translation>Równowagi / Σ 1/ln q</translation>
    </message>
    <message>
        <source>Shares near ¼</source>
        <translation>Udziały bliskie ¼</translation>
    </message>
    <message>
        <source>Streams</source>
        <translation>Strumienie</translation>
    </message>
    <message>
        <source>Equals count over Σ_{q≤p} 1/ln q, per group of primes</source>
        <translation>Liczba równowag przez Σ_{q≤p} 1/ln q, w przedziałach kolejnych liczb</translation>
    </message>
    <message>
        <source>Equals over Σ_{q≤p} 1/ln q: drawn only for the first primes from index 1 on</source>
        <translation>Równowagi przez Σ_{q≤p} 1/ln q: rysowane tylko dla pierwszych liczb pierwszych od indeksu 1</translation>
    </message>
    <message>
        <source>E / Σ_{q≤p} 1/ln q</source>
        <translation>E / Σ_{q≤p} 1/ln q</translation>
    </message>
    <message>
        <source>½ (random model of the gaps)</source>
        <translation>½ (losowy model przerw)</translation>
    </message>
    <message>
        <source>a + b/ln p, a = %1, b = %2 (least squares)</source>
        <translation>a + b/ln p, a = %1, b = %2 (najmniejsze kwadraty)</translation>
    </message>
    <message>
        <source>a + b/ln p: too few primes to fit</source>
        <translation>a + b/ln p: za mało liczb do dopasowania</translation>
    </message>
    <message>
        <source>Share of the primes with about ¼ of the later primes as siblings, per group of primes</source>
        <translation>Udział liczb, których rodzeństwem jest około ¼ późniejszych liczb, w przedziałach kolejnych liczb</translation>
    </message>
    <message>
        <source>Share of the primes (sibling share 2^-2.5 … 2^-1.5)</source>
        <translation>Udział liczb pierwszych (udział rodzeństwa 2^-2.5 … 2^-1.5)</translation>
    </message>
    <message>
        <source>Share of the primes (sibling share 2^-2.5 … 2^-1.5), log scale</source>
        <translation>Udział liczb pierwszych (udział rodzeństwa 2^-2.5 … 2^-1.5), skala logarytmiczna</translation>
    </message>
    <message>
        <source>sibling share near ¼</source>
        <translation>udział rodzeństwa bliski ¼</translation>
    </message>
    <message>
        <source>2/ln p</source>
        <translation>2/ln p</translation>
    </message>
    <message>
        <source>Streams: the states of the later walks just before each sampled index (colour: walks)</source>
        <translation>Strumienie: stany późniejszych ścieżek tuż przed każdym wybranym indeksem (kolor: liczba ścieżek)</translation>
    </message>
    <message>
        <source>Streams: drawn once a survey has ended complete</source>
        <translation>Strumienie: rysowane po ukończeniu całego przeglądu</translation>
    </message>
    <message>
        <source>State (upper minus lower pan; the streams near ±p lie outside)</source>
        <translation>Stan (górna minus dolna szalka; strumienie bliskie ±p leżą poza wykresem)</translation>
    </message>
    <message>
        <source>%1 … %2 walks</source>
        <translation>%1 … %2 ścieżek</translation>
    </message>
    <message>
        <source>0 and 2</source>
        <translation>0 i 2</translation>
    </message>
</context>
</TS>
