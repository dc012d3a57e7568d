#pragma once

#include "recordset.h"

#include <cstddef>
#include <memory>

namespace mivo::detail
{

class Storage;

// Decodes a connector answer (a JSON array of row objects, or a single object) into
// records of `fields`, in place over `data`, which must stay readable for 64 bytes past
// `size`. Each column goes into the field of the same name (ignoring case); a column
// without a field is ignored; null, empty or "null" leave the field empty; texts keep
// every character; numbers may come quoted or bare; a value that does not convert leaves
// its field empty. "created_at" and "data" also fill DATAHORA with the local date-time of
// the Unix instant, "expiration" becomes that instant's local date.
// False with a Portuguese text when the answer is not such JSON or, with
// checkRequired, a row leaves a required field empty.
bool decodeRows(const char *data, std::size_t size, const QList<FieldDef> &fields, Storage &out,
    QString *error, bool checkRequired = true);

// decodeRows over an answer that arrives in pieces: each row is decoded once it is
// complete, so decoding overlaps the transfer and only the row in progress is buffered.
// Accepts and refuses exactly what decodeRows does over the whole answer (required fields
// checked).
class RowStream final
{
public:
    explicit RowStream(const QList<FieldDef> &fields);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    bool feed(const char *data, std::size_t size); // false when out of memory
    // The rows of the whole answer, or null with a Portuguese text in *error.
    std::unique_ptr<Storage> finish(QString *error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mivo::detail
