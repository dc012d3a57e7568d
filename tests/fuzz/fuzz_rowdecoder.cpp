// The desktop program's answer decoder over any bytes: it fails cleanly or fills records,
// never reading past the answer (its 64 readable bytes of padding included).
#include "fuzzdriver.h"
#include "recordstorage.h"
#include "rowdecoder.h"

#include <QCoreApplication>

#include <cstring>
#include <vector>

using namespace mivo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QList<FieldDef> fields = { { QStringLiteral("id"), FieldKind::Text, 36, true },
        { QStringLiteral("name"), FieldKind::Text, 100 },
        { QStringLiteral("notes"), FieldKind::Memo }, { QStringLiteral("qty"), FieldKind::Integer },
        { QStringLiteral("price"), FieldKind::Float },
        { QStringLiteral("total"), FieldKind::Currency },
        { QStringLiteral("closed"), FieldKind::Date }, { QStringLiteral("opens"), FieldKind::Time },
        { QStringLiteral("DATAHORA"), FieldKind::DateTime },
        { QStringLiteral("expiration"), FieldKind::Date } };
    // Exactly the padding the decoder may read, so ASan sees a read beyond it.
    std::vector<char> buffer(size + 64, ' ');
    if (size)
        std::memcpy(buffer.data(), data, size);
    for (bool required : { true, false }) {
        detail::Storage rows(fields);
        QString error;
        const bool ok = detail::decodeRows(buffer.data(), size, fields, rows, &error, required);
        if (!ok && error.isEmpty())
            std::abort();
        if (ok && rows.rowCount() < 0)
            std::abort();
    }
    return 0;
}
