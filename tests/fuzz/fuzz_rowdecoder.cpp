// The desktop program's answer decoder over any bytes: it fails cleanly or fills records,
// never reading past the answer (its 64 readable bytes of padding included). The same
// bytes handed over in pieces must be decoded into the same records, and valid JSON
// accepted or refused alike.
#include "fuzzdriver.h"
#include "recordstorage.h"
#include "rowdecoder.h"

#include <QCoreApplication>

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace mivo;

namespace
{

bool sameRows(const detail::Storage &a, const detail::Storage &b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (int r = 0; r < a.rowCount(); ++r) {
        for (int c = 0; c < a.columnCount(); ++c) {
            if (a.isNull(r, c) != b.isNull(r, c))
                return false;
            if (a.isNull(r, c))
                continue;
            switch (a.kind(c)) {
            case FieldKind::Text:
            case FieldKind::Memo:
                if (a.text(r, c) != b.text(r, c))
                    return false;
                break;
            case FieldKind::Integer:
                if (a.integer(r, c) != b.integer(r, c))
                    return false;
                break;
            default: {
                const double x = a.number(r, c), y = b.number(r, c);
                if (std::memcmp(&x, &y, sizeof x) != 0)
                    return false;
                break;
            }
            }
        }
    }
    return true;
}

} // namespace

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
    simdjson::dom::parser strict;
    const bool valid = !strict.parse(buffer.data(), size, false).error();
    for (bool required : { true, false }) {
        detail::Storage rows(fields);
        QString error;
        const bool ok = detail::decodeRows(buffer.data(), size, fields, rows, &error, required);
        if (!ok && error.isEmpty())
            std::abort();
        if (ok && rows.rowCount() < 0)
            std::abort();
        if (!required)
            continue;
        detail::RowStream stream(fields);
        const std::size_t step = size ? 1 + data[0] % 17 : 1;
        for (std::size_t at = 0; at < size; at += step)
            stream.feed(buffer.data() + at, std::min(step, size - at));
        QString streamError;
        const std::unique_ptr<detail::Storage> streamed = stream.finish(&streamError);
        // The stream is stricter only where the whole parse lets malformed JSON through.
        if (streamed ? !ok || !sameRows(rows, *streamed) : streamError.isEmpty() || (ok && valid))
            std::abort();
    }
    return 0;
}
