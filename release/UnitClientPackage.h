#pragma once

#include "UnitCloudLayout.h"

#include <QByteArray>
#include <QString>

// A client as the file cloud carries it for the updater: "Tavelko_<version>" (the program
// compressed) and, signed by a publisher, "Tavelko_<version>.sig" beside it.
struct TClientPackage
{
    quint32 Version = 0;  // major * 65536 + minor, from the program's version stamp
    QByteArray Compressed;
    QByteArray Signature; // empty when packed without a key

    QString FileName() const { return CloudLayout::ClientFileName(Version); }
    QString SignatureName() const { return CloudLayout::SignatureFileName(FileName()); }
};

// Packs the client; with a secret key file (of tavelko_publish keygen) signs it. Raises
// TTavelkoError when the client has no version stamp or a file does not read.
TClientPackage PackClient(const QString &client, const QString &secretKeyFile);
