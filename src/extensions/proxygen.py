#!/usr/bin/env python3
"""Writes the two sides of D-Bus interfaces from their introspection XML.

Both sides come from the same XML, so a client and a service cannot disagree
on a name, a signature or an argument.

--kind proxy (the default): one header and one source file with a
Tp::AbstractInterface subclass per interface: the five usual constructors,
each method as a public slot returning a QDBusPendingReply (failing at once
with the invalidation error on an invalidated proxy), the signals relayed
from the remote object, property accessors, and an invalidate() override that
drops the receivers of the class's own signals.

--kind adaptor: a QDBusAbstractAdaptor subclass per interface for a service
to implement: the interface name and the introspection data (from the XML),
each method as a pure virtual public slot taking the call's QDBusMessage
after its in arguments (so an implementation can answer with an error; out
arguments after the first follow as references), each property as a
Q_PROPERTY over pure virtual accessors (name() const, setName(value)), and
the signals for the implementation to emit.

  proxygen.py [--kind proxy|adaptor] --header H --source S --namespace A::B
              [--include F]... [--init FUNCTION] XML...

The class name is the part of the interface name after "Telepathy.", without
dots and a trailing ".DRAFT", followed by "Interface" (proxy) or "Adaptor".
Types outside the basic set need an "org.qtproject.QtDBus.QtTypeName"
annotation on the arg or property. --init names a function that a proxy's
constructors call (to register types); adaptors do not use it.
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

TYPE_NAME_ANNOTATION = "org.qtproject.QtDBus.QtTypeName"

BASIC_TYPES = {
    "b": "bool", "y": "uchar", "n": "short", "q": "ushort", "i": "int",
    "u": "uint", "x": "qlonglong", "t": "qulonglong", "d": "double",
    "s": "QString", "o": "QDBusObjectPath", "g": "QDBusSignature",
    "v": "QDBusVariant", "as": "QStringList", "ay": "QByteArray",
    "au": "Tp::UIntList", "a{sv}": "QVariantMap",
}
BY_VALUE = {"bool", "uchar", "short", "ushort", "int", "uint", "qlonglong",
            "qulonglong", "double"}


class GeneratorError(Exception):
    pass


def cpp_type(element, where):
    for annotation in element.findall("annotation"):
        if annotation.get("name") == TYPE_NAME_ANNOTATION:
            return annotation.get("value")
    signature = element.get("type")
    if signature not in BASIC_TYPES:
        raise GeneratorError("%s: D-Bus type %r needs a %s annotation"
                             % (where, signature, TYPE_NAME_ANNOTATION))
    return BASIC_TYPES[signature]


def parameter(type_name, name):
    if type_name in BY_VALUE:
        return "%s %s" % (type_name, name)
    return "const %s &%s" % (type_name, name)


def class_stem(interface_name):
    marker = ".Telepathy."
    if marker not in interface_name:
        raise GeneratorError("%s: not a Telepathy interface name" % interface_name)
    rest = interface_name.split(marker, 1)[1]
    if rest.endswith(".DRAFT"):
        rest = rest[: -len(".DRAFT")]
    return rest.replace(".", "")


def introspection(element, indent="  "):
    """The element as introspection XML, as QtDBus publishes it: comments
    dropped, attributes in their order, one element a line."""
    attributes = "".join(" %s=%s" % (key, quoteattr(value)) for key, value in element.attrib.items())
    children = list(element)
    if not children:
        return "%s<%s%s/>\n" % (indent, element.tag, attributes)
    text = "%s<%s%s>\n" % (indent, element.tag, attributes)
    for child in children:
        text += introspection(child, indent + "  ")
    return text + "%s</%s>\n" % (indent, element.tag)


def c_string(text):
    """`text` as C string literals, one a line."""
    lines = text.splitlines(True)
    escaped = []
    for line in lines:
        body = line.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
        escaped.append('"%s"' % body)
    return "\n".join(escaped)


def lower_first(name):
    return name[:1].lower() + name[1:]


def arguments(element, direction, where):
    result = []
    for index, arg in enumerate(element.findall("arg")):
        # Signal arguments carry no direction; method arguments default to "in".
        if arg.get("direction", "in") != direction:
            continue
        name = arg.get("name") or "arg%d" % index
        result.append((cpp_type(arg, "%s argument %s" % (where, name)), name))
    return result


def read_interfaces(paths):
    interfaces = []
    for path in paths:
        root = ET.parse(path).getroot()
        for node in root.iter("interface"):
            name = node.get("name")
            where = "%s: %s" % (os.path.basename(path), name)
            iface = {"name": name, "stem": class_stem(name),
                     "introspection": introspection(node),
                     "methods": [], "signals": [], "properties": []}
            for method in node.findall("method"):
                mwhere = "%s.%s" % (where, method.get("name"))
                iface["methods"].append({
                    "name": method.get("name"),
                    "in": arguments(method, "in", mwhere),
                    "out": arguments(method, "out", mwhere),
                })
            for signal in node.findall("signal"):
                swhere = "%s.%s" % (where, signal.get("name"))
                iface["signals"].append({
                    "name": signal.get("name"),
                    "args": arguments(signal, "in", swhere),
                })
            for prop in node.findall("property"):
                pwhere = "%s.%s" % (where, prop.get("name"))
                access = prop.get("access", "read")
                iface["properties"].append({
                    "name": prop.get("name"),
                    "type": cpp_type(prop, pwhere),
                    "readable": "read" in access,
                    "writable": "write" in access,
                })
            interfaces.append(iface)
    return interfaces


def reply_type(method):
    return "QDBusPendingReply<%s>" % ", ".join(t for t, _ in method["out"])


def method_parameters(method, with_default):
    params = [parameter(t, n) for t, n in method["in"]]
    params.append("int timeout = -1" if with_default else "int timeout")
    return ", ".join(params)


def write_header(out, interfaces, namespaces, includes, guard):
    w = out.write
    w("// Generated by proxygen.py; edit the interface XML instead.\n")
    w("#ifndef %s\n#define %s\n\n" % (guard, guard))
    for header in ("TelepathyQt/AbstractInterface", "TelepathyQt/ConnectionInterface",
                   "TelepathyQt/Types"):
        w("#include <%s>\n" % header)
    w("\n#include <QDBusConnection>\n#include <QDBusPendingReply>\n"
      "#include <QLatin1String>\n#include <QString>\n#include <QStringList>\n")
    for header in includes:
        w('#include "%s"\n' % header)
    w("\nnamespace Tp\n{\nclass DBusProxy;\nclass PendingOperation;\n"
      "class PendingVariant;\nclass PendingVariantMap;\n}\n\n")
    for ns in namespaces:
        w("namespace %s\n{\n" % ns)
    for iface in interfaces:
        cls = iface["stem"] + "Interface"
        w("\n// Proxy of \"%s\".\n" % iface["name"])
        w("class %s : public Tp::AbstractInterface\n{\n    Q_OBJECT\n\npublic:\n" % cls)
        w("    static inline QLatin1String staticInterfaceName()\n    {\n"
          "        return QLatin1String(\"%s\");\n    }\n\n" % iface["name"])
        w("    %s(const QString &busName, const QString &objectPath, QObject *parent = nullptr);\n" % cls)
        w("    %s(const QDBusConnection &connection, const QString &busName, const QString &objectPath,\n"
          "        QObject *parent = nullptr);\n" % cls)
        w("    %s(Tp::DBusProxy *proxy);\n" % cls)
        w("    explicit %s(const Tp::Client::ConnectionInterface &mainInterface);\n" % cls)
        w("    %s(const Tp::Client::ConnectionInterface &mainInterface, QObject *parent);\n" % cls)
        w("    ~%s() override;\n" % cls)
        if iface["properties"]:
            w("\n")
            for prop in iface["properties"]:
                if prop["readable"]:
                    w("    Tp::PendingVariant *requestProperty%s() const;\n" % prop["name"])
                if prop["writable"]:
                    w("    Tp::PendingOperation *setProperty%s(%s);\n"
                      % (prop["name"], parameter(prop["type"], "newValue")))
            w("    Tp::PendingVariantMap *requestAllProperties() const;\n")
        if iface["methods"]:
            w("\npublic Q_SLOTS:\n")
            for method in iface["methods"]:
                w("    %s %s(%s);\n" % (reply_type(method), method["name"],
                                       method_parameters(method, True)))
        if iface["signals"]:
            w("\nQ_SIGNALS:\n")
            for signal in iface["signals"]:
                w("    void %s(%s);\n" % (signal["name"],
                                         ", ".join(parameter(t, n) for t, n in signal["args"])))
        w("\nprotected:\n    void invalidate(Tp::DBusProxy *proxy, const QString &error,"
          " const QString &message) override;\n};\n")
    w("\n")
    for ns in reversed(namespaces):
        w("} // namespace %s\n" % ns)
    w("\n#endif\n")


def write_source(out, interfaces, namespaces, header, init):
    w = out.write
    w("// Generated by proxygen.py; edit the interface XML instead.\n")
    w('#include "%s"\n\n' % header)
    w("#include <TelepathyQt/DBusProxy>\n#include <TelepathyQt/PendingOperation>\n"
      "#include <TelepathyQt/PendingVariant>\n#include <TelepathyQt/PendingVariantMap>\n\n"
      "#include <QDBusMessage>\n#include <QVariant>\n\n")
    init_call = "    %s();\n" % init if init else ""
    for ns in namespaces:
        w("namespace %s\n{\n" % ns)
    for iface in interfaces:
        cls = iface["stem"] + "Interface"
        base = "Tp::AbstractInterface"
        w("\n%s::%s(const QString &busName, const QString &objectPath, QObject *parent)\n"
          "    : %s(busName, objectPath, staticInterfaceName(), QDBusConnection::sessionBus(), parent)\n"
          "{\n%s}\n\n" % (cls, cls, base, init_call))
        w("%s::%s(const QDBusConnection &connection, const QString &busName, const QString &objectPath,\n"
          "    QObject *parent)\n"
          "    : %s(busName, objectPath, staticInterfaceName(), connection, parent)\n"
          "{\n%s}\n\n" % (cls, cls, base, init_call))
        w("%s::%s(Tp::DBusProxy *proxy)\n    : %s(proxy, staticInterfaceName())\n{\n%s}\n\n"
          % (cls, cls, base, init_call))
        w("%s::%s(const Tp::Client::ConnectionInterface &mainInterface)\n"
          "    : %s(mainInterface.service(), mainInterface.path(), staticInterfaceName(),\n"
          "        mainInterface.connection(), mainInterface.parent())\n{\n%s}\n\n"
          % (cls, cls, base, init_call))
        w("%s::%s(const Tp::Client::ConnectionInterface &mainInterface, QObject *parent)\n"
          "    : %s(mainInterface.service(), mainInterface.path(), staticInterfaceName(),\n"
          "        mainInterface.connection(), parent)\n{\n%s}\n\n"
          % (cls, cls, base, init_call))
        w("%s::~%s() = default;\n" % (cls, cls))
        for prop in iface["properties"]:
            if prop["readable"]:
                w("\nTp::PendingVariant *%s::requestProperty%s() const\n{\n"
                  "    return internalRequestProperty(QStringLiteral(\"%s\"));\n}\n"
                  % (cls, prop["name"], prop["name"]))
            if prop["writable"]:
                w("\nTp::PendingOperation *%s::setProperty%s(%s)\n{\n"
                  "    return internalSetProperty(QStringLiteral(\"%s\"), QVariant::fromValue(newValue));\n}\n"
                  % (cls, prop["name"], parameter(prop["type"], "newValue"), prop["name"]))
        if iface["properties"]:
            w("\nTp::PendingVariantMap *%s::requestAllProperties() const\n{\n"
              "    return internalRequestAllProperties();\n}\n" % cls)
        for method in iface["methods"]:
            reply = reply_type(method)
            w("\n%s %s::%s(%s)\n{\n" % (reply, cls, method["name"], method_parameters(method, False)))
            # An invalidated proxy sends nothing: the reply has already failed.
            w("    if (!invalidationReason().isEmpty())\n"
              "        return %s(QDBusMessage::createError(invalidationReason(), invalidationMessage()));\n" % reply)
            w("    QDBusMessage callMessage = QDBusMessage::createMethodCall(service(), path(),"
              " staticInterfaceName(),\n        QStringLiteral(\"%s\"));\n" % method["name"])
            if method["in"]:
                w("    callMessage << %s;\n" % " << ".join("QVariant::fromValue(%s)" % n for _, n in method["in"]))
            w("    return connection().asyncCall(callMessage, timeout);\n}\n")
        w("\nvoid %s::invalidate(Tp::DBusProxy *proxy, const QString &error, const QString &message)\n{\n" % cls)
        for signal in iface["signals"]:
            w("    disconnect(this, &%s::%s, nullptr, nullptr);\n" % (cls, signal["name"]))
        w("    %s::invalidate(proxy, error, message);\n}\n" % base)
    w("\n")
    for ns in reversed(namespaces):
        w("} // namespace %s\n" % ns)


def adaptor_method_parameters(method):
    params = [parameter(t, n) for t, n in method["in"]]
    params.append("const QDBusMessage &message")
    params.extend("%s &%s" % (t, n) for t, n in method["out"][1:])
    return ", ".join(params)


def write_adaptor_header(out, interfaces, namespaces, includes, guard):
    w = out.write
    w("// Generated by proxygen.py; edit the interface XML instead.\n")
    w("#ifndef %s\n#define %s\n\n" % (guard, guard))
    w("#include <TelepathyQt/Types>\n\n"
      "#include <QDBusAbstractAdaptor>\n#include <QDBusMessage>\n#include <QDBusObjectPath>\n"
      "#include <QDBusSignature>\n#include <QDBusVariant>\n#include <QLatin1String>\n"
      "#include <QString>\n#include <QStringList>\n#include <QVariantMap>\n")
    for header in includes:
        w('#include "%s"\n' % header)
    w("\n")
    for ns in namespaces:
        w("namespace %s\n{\n" % ns)
    for iface in interfaces:
        cls = iface["stem"] + "Adaptor"
        w("\n// Adaptor of \"%s\".\n"
          "// A subclass implements the slots and property accessors and emits the signals.\n"
          % iface["name"])
        w("class %s : public QDBusAbstractAdaptor\n{\n    Q_OBJECT\n" % cls)
        w('    Q_CLASSINFO("D-Bus Interface", "%s")\n' % iface["name"])
        w('    Q_CLASSINFO("D-Bus Introspection", ""\n%s)\n' % c_string(iface["introspection"]))
        for prop in iface["properties"]:
            if not prop["readable"]:
                raise GeneratorError("%s.%s: a property an adaptor cannot read"
                                     % (iface["name"], prop["name"]))
            accessors = "READ %s" % lower_first(prop["name"])
            if prop["writable"]:
                accessors += " WRITE set%s" % prop["name"]
            w("    Q_PROPERTY(%s %s %s)\n" % (prop["type"], prop["name"], accessors))
        w("\npublic:\n")
        w("    static inline QLatin1String staticInterfaceName()\n    {\n"
          "        return QLatin1String(\"%s\");\n    }\n\n" % iface["name"])
        w("    explicit %s(QObject *parent);\n" % cls)
        w("    ~%s() override;\n" % cls)
        for prop in iface["properties"]:
            w("\n    virtual %s %s() const = 0;\n" % (prop["type"], lower_first(prop["name"])))
            if prop["writable"]:
                w("    virtual void set%s(%s) = 0;\n" % (prop["name"], parameter(prop["type"], "value")))
        if iface["methods"]:
            w("\npublic Q_SLOTS:\n")
            for method in iface["methods"]:
                returned = method["out"][0][0] if method["out"] else "void"
                w("    virtual %s %s(%s) = 0;\n" % (returned, method["name"],
                                                   adaptor_method_parameters(method)))
        if iface["signals"]:
            w("\nQ_SIGNALS:\n")
            for signal in iface["signals"]:
                w("    void %s(%s);\n" % (signal["name"],
                                         ", ".join(parameter(t, n) for t, n in signal["args"])))
        w("};\n")
    w("\n")
    for ns in reversed(namespaces):
        w("} // namespace %s\n" % ns)
    w("\n#endif\n")


def write_adaptor_source(out, interfaces, namespaces, header):
    w = out.write
    w("// Generated by proxygen.py; edit the interface XML instead.\n")
    w('#include "%s"\n\n' % header)
    for ns in namespaces:
        w("namespace %s\n{\n" % ns)
    for iface in interfaces:
        cls = iface["stem"] + "Adaptor"
        w("\n%s::%s(QObject *parent)\n    : QDBusAbstractAdaptor(parent)\n{\n}\n\n" % (cls, cls))
        w("%s::~%s() = default;\n" % (cls, cls))
    w("\n")
    for ns in reversed(namespaces):
        w("} // namespace %s\n" % ns)


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


class Collect:
    def __init__(self):
        self.parts = []

    def write(self, text):
        self.parts.append(text)

    def text(self):
        return "".join(self.parts)


def main(argv):
    parser = argparse.ArgumentParser(description="Telepathy proxy and adaptor generator")
    parser.add_argument("--kind", choices=("proxy", "adaptor"), default="proxy")
    parser.add_argument("--header", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--namespace", required=True)
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--init")
    parser.add_argument("xml", nargs="+")
    args = parser.parse_args(argv)

    try:
        interfaces = read_interfaces(args.xml)
    except (GeneratorError, ET.ParseError) as error:
        sys.stderr.write("proxygen: %s\n" % error)
        return 1
    names = [i["stem"] for i in interfaces]
    if len(set(names)) != len(names):
        sys.stderr.write("proxygen: two interfaces give the same class name\n")
        return 1

    namespaces = args.namespace.split("::")
    guard = "_".join(namespaces).upper() + "_" + \
        os.path.basename(args.header).replace(".", "_").upper()
    header = Collect()
    source = Collect()
    try:
        if args.kind == "adaptor":
            write_adaptor_header(header, interfaces, namespaces, args.include, guard)
            write_adaptor_source(source, interfaces, namespaces, os.path.basename(args.header))
        else:
            write_header(header, interfaces, namespaces, args.include, guard)
            write_source(source, interfaces, namespaces, os.path.basename(args.header), args.init)
    except GeneratorError as error:
        sys.stderr.write("proxygen: %s\n" % error)
        return 1
    write(args.header, header.text())
    write(args.source, source.text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
