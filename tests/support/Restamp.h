#pragma once

// The tests' way to a newer client: the stand-in's bytes with another version stamped in, as the
// build stamps it: the "TAVELKO_FILE_VERSION=1.0;" text on Unix, the fixed file version of the
// version resource on Windows.

#include <QByteArray>
#include <QtEndian>

inline QByteArray Restamped(QByteArray program, quint16 major, quint16 minor)
{
    const QByteArray text = "TAVELKO_FILE_VERSION=1.0;";
    const qsizetype at = program.indexOf(text);
    if (at >= 0)
        return program.replace(at, text.size(), "TAVELKO_FILE_VERSION=" + QByteArray::number(major) + '.' + QByteArray::number(minor) + ';');
    // VS_FIXEDFILEINFO: the signature, the structure's version, then the file version's high word.
    const QByteArray signature("\xbd\x04\xef\xfe", 4);
    const qsizetype fixed = program.indexOf(signature);
    if (fixed < 0 || fixed + 12 > program.size())
        return QByteArray();
    qToLittleEndian<quint32>((quint32(major) << 16) | minor, program.data() + fixed + 8);
    return program;
}
