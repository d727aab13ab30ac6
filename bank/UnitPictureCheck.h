#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// What a picture looks like at a glance: the signs of the brightness steps between neighbours
// on a 17 x 16 grey grid of its whole area (a difference hash of 256 bits). The same picture
// saved again, recompressed or scaled gives the same bits or nearly; different questions differ
// in many.
struct TPerceptualHash
{
    std::array<quint64, 4> Bits{};

    int Distance(const TPerceptualHash &other) const;
    QString Hex() const;
    static TPerceptualHash FromHex(const QString &hex); // all zero when it does not read
    bool operator==(const TPerceptualHash &) const = default;
};

// Two pictures at most this many bits apart look near-identical: the most that saving a demo
// picture again as JPEG or scaling it down (to half its size, at worst) moved its bits was 9.
// The README tells the measurement.
inline constexpr int NearDuplicateBits = 9;

// The limits a question picture keeps: as an exam file carries it, and as a screen shows it.
inline constexpr qint64 MaxPictureFileBytes = qint64(16) << 20;
inline constexpr int MaxPictureSide = 4096;

struct TPictureFacts
{
    QString Error;      // empty when it is a PNG within the limits that decodes whole
    QByteArray Sha256;  // of the bytes, hex
    QByteArray PixelHash; // of the decoded picture (its size and pixels), 128 bits hex: the same picture saved otherwise
    TPerceptualHash Look;
    qint64 Size = -1;   // of the bytes
};

// Checks one picture; safe on any bytes.
TPictureFacts ExaminePicture(const QByteArray &bytes);
