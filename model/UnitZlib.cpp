/*
 * Wraps zlib's z_stream both ways. The inflater reads a caller's buffer in place, which must
 * therefore outlive it, hands zlib at most ZlibChunk bytes at a time, and stops at a set output
 * bound. The deflater takes input in pieces and passes each filled 256 KiB chunk of output to a
 * sink, so the compressed stream never has to sit whole in memory; ZlibDeflate and ZlibCompress
 * drive it in one pass.
 */
#include "UnitZlib.h"

#include "TavelkoError.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {

// zlib counts in 32 bits; hand it at most this much at a time.
constexpr qint64 ZlibChunk = 1 << 30;

} // namespace

TZlibInflater::TZlibInflater(QByteArrayView compressed, qint64 maxOutput, TFraming framing)
    : fNextIn(compressed.data()), fInputLeft(compressed.size()), fMaxOutput(maxOutput)
{
    // A negative window size makes zlib read bare deflate data, with no header and no Adler-32
    // check; an init failure is raised as bad_alloc.
    const int status = framing == RawDeflate ? inflateInit2(&fStream, -MAX_WBITS) : inflateInit(&fStream);
    if (status != Z_OK)
        throw std::bad_alloc();
}

TZlibInflater::~TZlibInflater()
{
    inflateEnd(&fStream);
}

QString TZlibInflater::Detail() const
{
    return QLatin1String(fStream.msg ? fStream.msg : "not a zlib stream");
}

TZlibInflater::TStatus TZlibInflater::Inflate(char *dst, qint64 max, qint64 &produced)
{
    produced = 0;
    if (fEnded)
        return End;
    // One byte more than the limit allows, so that a stream going over it is seen going over.
    max = std::min({max, fMaxOutput - fTotalOut + 1, ZlibChunk});
    // Loops because inflate may take input, such as the header, without giving any output yet.
    while (produced == 0 && max > 0) {
        // zlib gets more input only once it has used all it holds; fNextIn and fInputLeft keep the
        // rest of the buffer.
        if (fStream.avail_in == 0 && fInputLeft > 0) {
            const qint64 take = std::min(fInputLeft, ZlibChunk);
            fStream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(fNextIn));
            fStream.avail_in = uInt(take);
            fNextIn += take;
            fInputLeft -= take;
        }
        fStream.next_out = reinterpret_cast<Bytef *>(dst);
        fStream.avail_out = uInt(max);
        const int rc = inflate(&fStream, Z_NO_FLUSH);
        // Example: max 100 with avail_out left at 30 gives produced 70.
        produced = max - fStream.avail_out;
        fTotalOut += produced;
        // With fMaxOutput 1000 and fTotalOut 1000, max is 1, so any further byte makes 1001 and is
        // refused, while a stream of exactly 1000 bytes passes.
        if (fTotalOut > fMaxOutput)
            return OverLimit;
        if (rc == Z_STREAM_END) {
            fEnded = true;
            // Ok always carries bytes; a final call that gave none reports End.
            return produced > 0 ? Ok : End;
        }
        // No progress with no input left means the stream was cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && InputLeft() == 0))
            return Truncated;
        if (rc != Z_OK)
            return Damaged;
    }
    return Ok;
}

TZlibDeflater::TZlibDeflater(int level, TSink sink) : fSink(std::move(sink)), fChunk(256 * 1024, Qt::Uninitialized)
{
    if (deflateInit(&fStream, level) != Z_OK)
        throw std::bad_alloc();
}

TZlibDeflater::~TZlibDeflater()
{
    deflateEnd(&fStream);
}

void TZlibDeflater::Add(QByteArrayView data)
{
    // Slicing keeps avail_in's 32-bit cast from truncating; empty data calls zlib not at all.
    for (qsizetype offset = 0; offset < data.size(); offset += ZlibChunk)
        Deflate(data.sliced(offset, std::min<qsizetype>(data.size() - offset, ZlibChunk)), Z_NO_FLUSH);
}

void TZlibDeflater::Finish()
{
    Deflate(QByteArrayView(), Z_FINISH);
}

void TZlibDeflater::Deflate(QByteArrayView data, int flush)
{
    fStream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    fStream.avail_in = uInt(data.size());
    int rc = Z_OK;
    do {
        fStream.next_out = reinterpret_cast<Bytef *>(fChunk.data());
        fStream.avail_out = uInt(fChunk.size());
        rc = deflate(&fStream, flush);
        if (rc == Z_STREAM_ERROR)
            throw TTavelkoError(QStringLiteral("compression failed"));
        // Only chunks holding output go to the sink.
        if (fStream.avail_out < uInt(fChunk.size()))
            fSink(QByteArrayView(fChunk.constData(), fChunk.size() - fStream.avail_out));
    } while (fStream.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
}

void ZlibDeflate(QByteArrayView data, int level, const TZlibDeflater::TSink &sink)
{
    TZlibDeflater deflater(level, sink);
    deflater.Add(data);
    deflater.Finish();
}

QByteArray ZlibCompress(QByteArrayView data, int level)
{
    QByteArray out;
    ZlibDeflate(data, level, [&out](QByteArrayView chunk) { out.append(chunk.data(), chunk.size()); });
    return out;
}
