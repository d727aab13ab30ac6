// Exam files: the model as a tagged value stream, compressed with zlib level 1.

#include "UnitExamModel.h"

#include "TavelkoError.h"
#include "UnitAtomicSave.h"
#include "UnitExamFileLimits.h"
#include "UnitValueStream.h"
#include "UnitZlib.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

[[noreturn]] void Damaged(const QString &why)
{
    throw TTavelkoError(QStringLiteral("The exam file is damaged: %1.").arg(why));
}

// A count of entries; each needs at least one byte, so a count larger than the bytes left cannot
// be honest, and none may exceed what any exam has.
qint64 CheckCount(const TValueReader &reader, qint64 count, qint64 limit, const char *what)
{
    // MaxRemaining bounds the bytes left, so a forged huge count fails here before any loop or
    // reserve uses it.
    if (count > reader.MaxRemaining())
        Damaged(QStringLiteral("a list announces more %1 than the file holds").arg(QLatin1String(what)));
    if (count > limit)
        Damaged(QStringLiteral("it has more %1 than any exam").arg(QLatin1String(what)));
    // A negative count passes both checks and becomes 0, so the list reads as empty.
    return std::max<qint64>(count, 0);
}

// A list announced as "count minus 1".
qint64 ReadListCount(TValueReader &reader, qint64 limit, const char *what)
{
    // Writers store size minus 1, so an empty list is written as -1. The +1 is done in 64 bits.
    return CheckCount(reader, qint64(reader.ReadInteger()) + 1, limit, what);
}

} // namespace

void TPredmetPart::Write(TValueWriter &writer) const
{
    // Read takes these fields back in exactly this order, so the two must change together.
    writer.WriteString(Format);
    writer.WriteString(Answer);
    writer.WriteString(UserAnswer);
    writer.WriteInteger(Quotient);
    writer.WriteInteger(Denominator);
    writer.WriteBoolean(WrongRightLead);
    writer.WriteInteger(WrongRightLeadCoef);
    writer.WriteDouble(SubProportion);
}

void TPredmetPart::Read(TValueReader &reader)
{
    Format = reader.ReadString();
    Answer = reader.ReadString();
    UserAnswer = reader.ReadString();
    Quotient = reader.ReadInteger();
    Denominator = reader.ReadInteger();
    WrongRightLead = reader.ReadBoolean();
    WrongRightLeadCoef = reader.ReadInteger();
    SubProportion = reader.ReadDouble();
    // The invariants are checked only once every field is read; a part that breaks them fails as a
    // damaged file.
    const QString error = InvariantError();
    if (!error.isEmpty())
        Damaged(error);
}

void TExamPredmet::Write(TValueWriter &writer) const
{
    writer.WriteString(Name);
    writer.WriteInteger(Index);
    writer.WriteInteger(BaseIndex);
    writer.WriteBoolean(SubExists);
    writer.WriteInteger(qint32(Parts.size()) - 1);
    for (const auto &part : Parts)
        part->Write(writer);
}

void TExamPredmet::Read(TValueReader &reader)
{
    Name = reader.ReadString();
    Index = reader.ReadInteger();
    BaseIndex = reader.ReadInteger();
    SubExists = reader.ReadBoolean();
    Parts.clear();
    for (qint64 i = ReadListCount(reader, ExamFileLimits::MaxPartsPerSubject, "parts"); i > 0; --i) {
        // Read replaces these constructor values with the values from the stream.
        auto part = std::make_unique<TPredmetPart>(QString(), 1, 1, false, 1, 1.0);
        part->Read(reader);
        Parts.push_back(std::move(part));
    }
}

void TExamModel::WriteToStream(QByteArray &stream) const
{
    qsizetype pictureBytes = 0;
    for (const QByteArray &image : images)
        pictureBytes += image.size() + 9;
    // Reserves room ahead: each picture's bytes plus a few bytes per entry, and extra room for the
    // rest, so the buffer seldom grows while writing.
    stream.reserve(stream.size() + pictureBytes + 4096);

    TValueWriter writer(stream);
    writer.WriteString(GUIDStr);
    writer.WriteString(CreatedDeviceGUID);
    writer.WriteString(Name);
    writer.WriteInteger(Time);
    writer.WriteInteger(RestTime);
    writer.WriteInteger(WarningTime);
    writer.WriteInteger(Price);
    writer.WriteBoolean(Finished);
    writer.WriteInteger(LastFocusedIndex);
    writer.WriteInteger(qint32(Predmets.size()) - 1);
    for (const auto &predmet : Predmets)
        predmet->Write(writer);
    // The id count is written as it is, not minus 1, and ReadValues reads it with CheckCount
    // directly.
    writer.WriteInteger(qint32(IDS.size()));
    for (auto it = IDS.cbegin(); it != IDS.cend(); ++it) {
        writer.WriteInt64(it.key());
        writer.WriteInteger(it.value());
    }
    writer.WriteInteger(qint32(images.size()) - 1);
    for (const QByteArray &image : images) {
        // Each picture is written as its size, a 64-bit integer, followed by its raw bytes.
        writer.WriteInt64(image.size());
        writer.WriteRaw(image);
    }
}

void TExamModel::ReadValues(TValueReader &reader)
{
    GUIDStr = reader.ReadString();
    CreatedDeviceGUID = reader.ReadString();
    Name = reader.ReadString();
    Time = reader.ReadInteger();
    RestTime = reader.ReadInteger();
    WarningTime = reader.ReadInteger();
    Price = reader.ReadInteger();
    Finished = reader.ReadBoolean();
    LastFocusedIndex = reader.ReadInteger();

    // Because the list is cleared first, a failure part way through leaves the model holding only
    // what was read so far.
    Predmets.clear();
    for (qint64 i = ReadListCount(reader, ExamFileLimits::MaxSubjects, "subjects"); i > 0; --i) {
        auto predmet = std::make_unique<TExamPredmet>(QString(), 0, 0, false);
        predmet->Read(reader);
        Predmets.push_back(std::move(predmet));
    }

    const qint64 pairs = CheckCount(reader, reader.ReadInteger(), ExamFileLimits::MaxQuestions, "question ids");
    // pairs has already passed CheckCount, so this reserve stays within MaxQuestions.
    IDS.reserve(pairs);
    for (qint64 i = 0; i < pairs; ++i) {
        const qint64 key = reader.ReadInt64();
        const qint32 value = reader.ReadInteger();
        // A repeated id would overwrite the earlier index, so it marks the file as damaged
        // instead.
        if (IDS.contains(key))
            Damaged(QStringLiteral("question id %1 occurs twice").arg(key));
        IDS.insert(key, value);
    }

    images.clear();
    for (qint64 i = ReadListCount(reader, ExamFileLimits::MaxQuestions, "pictures"); i > 0; --i) {
        const qint64 size = reader.ReadInt64();
        // The size is checked before ReadRaw is asked for that many bytes.
        if (size > ExamFileLimits::MaxPictureBytes)
            Damaged(QStringLiteral("a picture is larger than any question's"));
        images.append(reader.ReadRaw(size));
    }
}

void TExamModel::ReadFromStream(QByteArrayView stream)
{
    TMemorySource source(stream);
    // The uncompressed form gets the same text limit as a file, but no inflate bound.
    TValueReader reader(source, ExamFileLimits::MaxTextCharacters);
    ReadValues(reader);
}

void TExamModel::SaveToFile(const QString &fileName) const
{
    QByteArray values;
    // The whole value stream is built in memory before the target file is touched.
    WriteToStream(values);

    // The previous file stays untouched until the new one is complete.
    TAtomicFile file(fileName);
    // Uses compression level 1. Each chunk the callback receives goes straight into the temporary
    // file.
    ZlibDeflate(values, 1, [&file](QByteArrayView chunk) { file.Write(chunk); });
    file.Commit();
}

void TExamModel::LoadFromStream(const QString &fileName)
{
    QFile file(fileName);
    // A missing file is not an error: the model stays as it was.
    if (!file.exists())
        return;
    // Only a regular file (a link to one counts): a device never ends (/dev/zero) and a pipe
    // holds the window until someone writes to it.
    if (!QFileInfo(fileName).isFile())
        throw TTavelkoError(QStringLiteral("\"%1\" is not a file").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw TTavelkoError(QStringLiteral("Could not open \"%1\": %2").arg(fileName, file.errorString()));
    // Checked before mapping or reading, so an oversized file costs no memory.
    if (file.size() > ExamFileLimits::MaxFileBytes)
        throw TTavelkoError(QStringLiteral("\"%1\" is larger than any exam file").arg(fileName));
    // Mapped rather than read: the inflater reads the page cache directly, with no copy. Read
    // otherwise, and never more than an exam file can hold, whatever the file turned into.
    QByteArray copy;
    QByteArrayView compressed;
    // An empty file is not mapped, and a failed map falls back to reading.
    if (const uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        compressed = QByteArrayView(mapped, file.size());
    } else {
        // Reading one byte past the limit tells a file that grew after the size check apart from
        // one exactly at the limit.
        copy = file.read(ExamFileLimits::MaxFileBytes + 1);
        if (copy.size() > ExamFileLimits::MaxFileBytes)
            throw TTavelkoError(QStringLiteral("\"%1\" is larger than any exam file").arg(fileName));
        compressed = copy;
    }

    // The mapping belongs to file, which stays open until this function returns, so the view stays
    // valid for the whole read.
    ReadFromCompressed(compressed);
}

void TExamModel::ReadFromCompressed(QByteArrayView compressed)
{
    TInflateSource source(compressed, ExamFileLimits::MaxInflatedBytes);
    TValueReader reader(source, ExamFileLimits::MaxTextCharacters);
    ReadValues(reader);
    // Finish is called only after ReadValues has taken every value from the source.
    source.Finish();
}
