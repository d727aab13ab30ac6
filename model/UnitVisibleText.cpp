#include "UnitVisibleText.h"

#include <QList>

namespace {

bool Reorders(uint c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

} // namespace

QString VisibleText(const QString &text, bool keepLineBreaks)
{
    QString shown;
    shown.reserve(text.size());
    for (const uint c : text.toUcs4()) {
        if (c == u'\n' && keepLineBreaks)
            shown += u'\n';
        else if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'));
        else if (Reorders(c) || c == 0xFEFF)
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0'));
        else
            shown += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    return shown;
}
