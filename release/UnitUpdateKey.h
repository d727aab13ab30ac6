#pragma once

#include <QByteArray>

// What this build trusts of an update, fixed when it is built: the publisher's Ed25519 public key
// (-DTAVELKO_UPDATE_PUBLIC_KEY=<64 hex digits>), or, in a development build made with
// -DTAVELKO_DEVELOPMENT_UNSIGNED_UPDATES=ON, unsigned updates. A build with neither takes no
// update at all: whoever could write to the file cloud would otherwise run code on every
// learner's machine. Qt Core only, so that the client can ask too.
namespace UpdateKey {

// The publisher's public key; empty in a build without one.
QByteArray BuiltInPublicKey();
// Whether a build without a key installs unsigned updates (development builds only).
bool UnsignedUpdatesAllowed();
// Whether this build installs any update: it has a key, or it is a development build.
bool TakesUpdates();

} // namespace UpdateKey
