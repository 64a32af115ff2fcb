// libFuzzer target over what the program reads before it opens a window: the
// mode table, the preview handle and XSCREENSAVER_WINDOW.
//
// Input: a flag byte, then fields, each ended by a NUL (the one character a
// real argument cannot hold; the last one may go without). Flag bit 1: the
// fields are UTF-16, split at NUL code units (lone surrogates, any code unit),
// rather than the UTF-8 that a Linux command line gives. Flag bit 0: the last
// field is XSCREENSAVER_WINDOW rather than an argument (otherwise the variable
// is unset). The checks restate each rule independently, in code units, so a
// case mapping or parser surprise in the toolkit shows up.
#include "hostwindow.h"
#include "modetable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_commandline: %s\n", what);
        std::abort();
    }
}

bool isOneOf(QChar c, char lower)
{
    return c == QLatin1Char(lower) || c == QLatin1Char(char(lower - 'a' + 'A'));
}

// A decimal int as QString::toInt reads it: blanks around it, an optional sign,
// ASCII digits, the value within 32 bits; 0 for anything else.
int referenceHandle(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    if (i == t.size())
        return 0;
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        if (value > std::int64_t(INT32_MAX) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : int(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    QStringList fields;
    QList<QByteArray> raw; // the variable's bytes as they came, where they are bytes
    if (flags & 2) {
        // Copied, since the code units in the input need not be aligned.
        std::u16string units((size - 1) / 2, u'\0');
        std::memcpy(units.data(), data + 1, units.size() * 2);
        for (const QString &field : QString::fromStdU16String(units).split(QChar(0)))
            fields << field;
    } else {
        const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
        raw = bytes.split('\0');
        for (const QByteArray &field : raw)
            fields << QString::fromUtf8(field);
    }
    if (fields.last().isEmpty())
        fields.removeLast(); // the last field's NUL
    QByteArray variable;
    const bool withVariable = (flags & 1) && !fields.isEmpty();
    if (withVariable) {
        variable = raw.isEmpty() ? fields.last().toUtf8() : raw.at(fields.size() - 1);
        fields.removeLast();
    }
    const QStringList arguments = QStringList{QStringLiteral("Zorvel.scr")} + fields;

    // The mode table: exactly one row, and the one the rules name.
    const ModeTable::Choice choice = ModeTable::choose(arguments);
    int row = 4;
    if (arguments.size() < 2)
        row = 1;
    else if (arguments[1].size() == 2 && arguments[1][0] == QLatin1Char('/')
             && isOneOf(arguments[1][1], 's'))
        row = 2;
    else if (arguments[1].size() >= 2 && isOneOf(arguments[1][1], 'c'))
        row = 3;
    check(choice.row == row, "mode table chose another row");
    const ModeTable::Mode mode = row == 2   ? ModeTable::Mode::FullScreen
                                 : row == 4 ? ModeTable::Mode::Preview
                                            : ModeTable::Mode::Configuration;
    check(choice.mode == mode, "mode does not belong to the row");

    // The preview handle: entry 2 only, as a decimal int.
    bool present = false;
    const int handle = ModeTable::previewHandle(arguments, &present);
    check(present == (arguments.size() > 2), "handle presence");
    check(handle == (present ? referenceHandle(arguments[2]) : 0), "handle value");
    // Negative handles widen the way Windows widens a 32-bit handle.
    check(HostWindow::fromInt(handle) == HostWindow::Handle(std::intptr_t(handle)), "widening");

    // The desktop's window: an X window id or nothing, and nothing written then.
    if (withVariable)
        qputenv("XSCREENSAVER_WINDOW", variable);
    else
        qunsetenv("XSCREENSAVER_WINDOW");
    int fromDesktop = -7;
    if (HostWindow::fromEnvironment(&fromDesktop)) {
        check(fromDesktop > 0 && fromDesktop <= 0x1fffffff, "window id out of range");
        const QByteArray text = variable.toLower();
        check(text.contains(QByteArray::number(fromDesktop))
                  || text.contains(QByteArray::number(fromDesktop, 16)),
              "window id not in the variable");
    } else {
        check(fromDesktop == -7, "handle written without a window");
    }
    return 0;
}
