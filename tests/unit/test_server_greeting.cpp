// A question bank server's greeting, read before anything is sent: whether it offers TLS, and
// what a short, cut or foreign packet is taken for.

#include "UnitServerGreeting.h"

#include <gtest/gtest.h>

namespace {

QByteArray Packet(const QByteArray &payload)
{
    QByteArray packet;
    packet.append(char(payload.size() & 0xFF)).append(char(payload.size() >> 8 & 0xFF)).append(char(payload.size() >> 16));
    packet.append('\0'); // sequence
    return packet + payload;
}

QByteArray Greeting(quint16 capabilities)
{
    QByteArray payload(1, char(10));
    payload += QByteArray("10.11.19-MariaDB") + '\0';
    payload += QByteArray(4, '\x07');  // connection id
    payload += QByteArray(8, 's');     // scramble
    payload += '\0';                   // filler
    payload += char(capabilities & 0xFF);
    payload += char(capabilities >> 8);
    payload += QByteArray(20, '\0');   // the rest, unread
    return Packet(payload);
}

} // namespace

TEST(ServerGreeting, TlsIsReadFromTheCapabilitiesAndBadPacketsReadAsNone)
{
    struct Case
    {
        const char *name;
        QByteArray packet;
        bool read, offersTls;
    };
    const QByteArray plain = Greeting(0xF7FF), tls = Greeting(0xFFFF);
    const Case cases[] = {
        {"with TLS", tls, true, true},
        {"without TLS", plain, true, false},
        {"empty", QByteArray(), false, false},
        {"a header alone", tls.left(4), false, false},
        {"cut before the capabilities", tls.left(30), false, false},
        {"a length beyond the bytes", Packet(QByteArray(1, char(10))).replace(0, 1, "\x40"), false, false},
        {"another protocol", Packet(QByteArray("\x09" "5.0\0", 5) + QByteArray(40, '\xFF')), false, false},
        {"no end to the version", Packet(QByteArray(1, char(10)) + QByteArray(40, 'v')), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TServerGreeting greeting = TServerGreeting::Parse(c.packet);
        EXPECT_EQ(greeting.read, c.read);
        EXPECT_EQ(greeting.offersTls, c.offersTls);
    }
    // A server that refuses outright says why; that is its answer, not TLS.
    const TServerGreeting blocked = TServerGreeting::Parse(Packet(QByteArray("\xFF\x69\x04#HY000Host is blocked")));
    EXPECT_TRUE(blocked.read);
    EXPECT_FALSE(blocked.offersTls);
    EXPECT_EQ(blocked.refusal.toStdString(), "Host is blocked");
}
