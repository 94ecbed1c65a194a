<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- Texts of the date picker. It has none of its own yet; the catalogue exists so that it can be installed. -->
</TS>
