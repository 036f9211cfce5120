<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's texts are written in English; this translation gives them only their English plural forms
     (a text with %n reads "1 directory listed", not "1 directories listed"). -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>TDirectoryPanel</name>
    <message numerus="yes">
        <source>%n directories listed</source>
        <translation>
            <numerusform>%n directory listed</numerusform>
            <numerusform>%n directories listed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n directories listed · %1 submitted for %2</source>
        <translation>
            <numerusform>%n directory listed · %1 submitted for %2</numerusform>
            <numerusform>%n directories listed · %1 submitted for %2</numerusform>
        </translation>
    </message>
</context>
</TS>
