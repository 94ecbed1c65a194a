<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- Texts of the date picker. -->
<context>
    <name></name>
    <message id="qtn_dati_previous">
        <source>Previous</source>
        <extracomment>Screen reader name of the date picker's arrow to the previous month, year or page of years.</extracomment>
        <translation>Previous</translation>
    </message>
    <message id="qtn_dati_next">
        <source>Next</source>
        <extracomment>Screen reader name of the date picker's arrow to the next month, year or page of years.</extracomment>
        <translation>Next</translation>
    </message>
</context>
</TS>
