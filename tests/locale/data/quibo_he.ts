<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he" sourcelanguage="en">
<!-- Test-only: right-to-left labels for the pages that take their layout direction
     from a translated text. -->
<context>
    <name></name>
    <message id="qtn_quib_username">
        <source>Quibo name</source>
        <translation>שם Quibo</translation>
    </message>
    <message id="qtn_quib_fullname">
        <source>Full name</source>
        <translation>שם מלא</translation>
    </message>
    <message id="qtn_quib_edit_profile">
        <source>Edit profile</source>
        <translation>עריכת פרופיל</translation>
    </message>
    <message id="qtn_quib_forward_to">
        <source>Forward calls to</source>
        <translation>העברת שיחות אל</translation>
    </message>
</context>
</TS>
