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
    <message numerus="yes">
        <source>%n directories exported to %1.</source>
        <translation>
            <numerusform>%n directory exported to %1.</numerusform>
            <numerusform>%n directories exported to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The submission report for %1 (%n directories) was saved to %2.</source>
        <translation>
            <numerusform>The submission report for %1 (%n directory) was saved to %2.</numerusform>
            <numerusform>The submission report for %1 (%n directories) was saved to %2.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n directories are back.</source>
        <translation>
            <numerusform>%n directory is back.</numerusform>
            <numerusform>%n directories are back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n directories checked</source>
        <translation>
            <numerusform>%n directory checked</numerusform>
            <numerusform>%n directories checked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreachable directories deleted. Ctrl+Z brings them back.</source>
        <translation>
            <numerusform>%n unreachable directory deleted. Ctrl+Z brings it back.</numerusform>
            <numerusform>%n unreachable directories deleted. Ctrl+Z brings them back.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete the %n directories found gone or without an answer at their last check? Ctrl+Z brings them back.</source>
        <translation>
            <numerusform>Delete the %n directory found gone or without an answer at its last check? Ctrl+Z brings it back.</numerusform>
            <numerusform>Delete the %n directories found gone or without an answer at their last check? Ctrl+Z brings them back.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmImport</name>
    <message numerus="yes">
        <source>%n directories added</source>
        <translation>
            <numerusform>%n directory added</numerusform>
            <numerusform>%n directories added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>&amp;Add %n Directories</source>
        <translation>
            <numerusform>&amp;Add %n Directory</numerusform>
            <numerusform>&amp;Add %n Directories</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %n Directories</source>
        <translation>
            <numerusform>Add %n Directory</numerusform>
            <numerusform>Add %n Directories</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rows read</source>
        <translation>
            <numerusform>%n row read</numerusform>
            <numerusform>%n rows read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n repeat a listed directory or an earlier row</source>
        <translation>
            <numerusform>%n repeats a listed directory or an earlier row</numerusform>
            <numerusform>%n repeat a listed directory or an earlier row</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmCheck</name>
    <message numerus="yes">
        <source>&amp;All %n directories</source>
        <translation>
            <numerusform>&amp;All (%n directory)</numerusform>
            <numerusform>&amp;All %n directories</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>All %n directories</source>
        <translation>
            <numerusform>All (%n directory)</numerusform>
            <numerusform>All %n directories</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TSiteChecker</name>
    <message numerus="yes">
        <source>no answer within %n seconds</source>
        <translation>
            <numerusform>no answer within %n second</numerusform>
            <numerusform>no answer within %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>more than %n redirects</source>
        <translation>
            <numerusform>more than %n redirect</numerusform>
            <numerusform>more than %n redirects</numerusform>
        </translation>
    </message>
</context>
</TS>
