/*
 * Builds a client package for publishing: the version from the program's stamp, the whole file
 * zlib-compressed, and, when a secret key file is named, a detached signature over the compressed
 * bytes.
 */
#include "UnitClientPackage.h"

#include "TavelkoError.h"
#include "UnitFileVersion.h"
#include "UnitUpdateSignature.h"
#include "UnitZlib.h"

#include <QFile>

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TTavelkoError(QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray ReadSecretKey(const QString &path)
{
    // The file holds hex text. Trimming drops the line break keygen writes, and the size check
    // rejects anything that does not decode to SecretKeyBytes.
    const QByteArray key = QByteArray::fromHex(ReadFile(path).trimmed());
    if (key.size() != UpdateSignature::SecretKeyBytes)
        throw TTavelkoError(QStringLiteral("\"%1\" holds no secret key of tavelko_publish keygen").arg(path));
    return key;
}

} // namespace

TClientPackage PackClient(const QString &client, const QString &secretKeyFile)
{
    TClientPackage package;
    package.Version = Platform::FileVersion(client);
    if (package.Version == Platform::NoVersion)
        throw TTavelkoError(QStringLiteral("\"%1\" carries no version stamp").arg(client));
    // An empty path packs unsigned. The key is read before compressing, so a bad key fails before
    // that work.
    const QByteArray secretKey = secretKeyFile.isEmpty() ? QByteArray() : ReadSecretKey(secretKeyFile);
    package.Compressed = ZlibCompress(ReadFile(client));
    if (!secretKey.isEmpty())
        package.Signature = UpdateSignature::Sign(package.Compressed, secretKey);
    return package;
}
