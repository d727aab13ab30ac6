// The trust this program was built with (see UnitUpdateKey.h).

#include "UnitUpdateKey.h"

namespace UpdateKey {

QByteArray BuiltInPublicKey()
{
    return QByteArray::fromHex(TAVELKO_UPDATE_PUBLIC_KEY);
}

bool UnsignedUpdatesAllowed()
{
    return BuiltInPublicKey().isEmpty() && TAVELKO_UNSIGNED_UPDATES != 0;
}

bool TakesUpdates()
{
    return !BuiltInPublicKey().isEmpty() || UnsignedUpdatesAllowed();
}

} // namespace UpdateKey
