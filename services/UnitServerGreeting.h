#pragma once

#include "UnitConfig.h"

#include <QString>

// What a question bank server offers before anyone logs in, read from its greeting on a
// connection of its own that sends nothing back. The connector, told to require TLS without
// checking the certificate, sends the user name and the password's scramble before it finds
// that the server has no TLS; this asks first.
struct TServerGreeting
{
    bool read = false; // false: no greeting came (the connector then says why it cannot connect)
    bool offersTls = false;
    QString refusal; // the server's own error, where it sent one instead of a greeting

    static TServerGreeting Read(const TEndpoint &endpoint, int timeoutSeconds);
    // The greeting's bytes as they came (one packet, its header included).
    static TServerGreeting Parse(const QByteArray &packet);
};
