#pragma once

#include "recordset.h"

#include <QList>
#include <QString>

namespace mivo
{

// A statement the server refused, as the service reports it:
// {"desktopStatus":"ERROR","message":"Data too long for column 'name' at row 1","code":1406}
struct ServerRefusal {
    int code = 0; // MariaDB's error number; 0 for the service's own refusals
    QString message; // the server's text, unescaped
    QString column; // the column the message names, if any
    QString value; // the value the message quotes (duplicate entries), if any
};

ServerRefusal parseRefusal(const QString &answerStart);

// The operator's sentence for a refusal: "Nome: texto longo demais (máx. 100)". `fields`,
// when given, are the record set the statement came from, for the column's size.
QString refusalSentence(const ServerRefusal &refusal, const QList<FieldDef> *fields = nullptr);

// The label a column goes by on the forms: name → "Nome"; an unknown column as it is.
QString columnLabel(const QString &column);

} // namespace mivo
