<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Captions</name>
    <message numerus="yes">
        <source>Done: %1 row(s) in %2 s.</source>
        <translation>
            <numerusform>Done: %1 row in %2 s.</numerusform>
            <numerusform>Done: %1 rows in %2 s.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped: %1 row(s) of %2.</source>
        <translation>
            <numerusform>Stopped: %1 row of %2.</numerusform>
            <numerusform>Stopped: %1 rows of %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 · %2 prime(s) per group · %3</source>
        <translation>
            <numerusform>%1 · %2 prime per group · %3</numerusform>
            <numerusform>%1 · %2 primes per group · %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>the first %1 prime(s)</source>
        <translation>
            <numerusform>the first %1 prime</numerusform>
            <numerusform>the first %1 primes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upper pan: %1 prime(s), sum %2</source>
        <translation>
            <numerusform>Upper pan: %1 prime, sum %2</numerusform>
            <numerusform>Upper pan: %1 primes, sum %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Lower pan: %1 prime(s), sum %2</source>
        <translation>
            <numerusform>Lower pan: %1 prime, sum %2</numerusform>
            <numerusform>Lower pan: %1 primes, sum %2</numerusform>
        </translation>
    </message>
</context>
</TS>
