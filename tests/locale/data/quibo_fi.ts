<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fi" sourcelanguage="en">
<!-- Test-only: a partial Finnish catalogue. "qtn_test_fi_only" has no English text,
     so it shows whether this catalogue is still installed. -->
<context>
    <name></name>
    <message id="qtn_quib_username">
        <source>Quibo name</source>
        <translation>Quibo-nimi</translation>
    </message>
    <message id="qtn_quib_fullname">
        <source>Full name</source>
        <translation>Koko nimi</translation>
    </message>
    <message id="qtn_test_fi_only">
        <source>Finnish only</source>
        <translation>Vain suomeksi</translation>
    </message>
</context>
</TS>
