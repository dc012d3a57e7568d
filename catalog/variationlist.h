#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mivo
{

// One line of the bulk item entry, read.
struct ListItem {
    QString name;
    QString description;
    double price = 0;
};

// The bulk entry's choices (TfrmLista).
struct ListOptions {
    bool nameOnly = false; // "Nome e preço zerado": the whole line is the name, price 0
    bool half = false; // "1/2": name prefixed "1/2 ", price halved
};

// Half a price, rounded up to the cent: (p + 0.01) / 2 when the cents are odd, else p / 2.
double halfPrice(double price);

// The lines of the text area as a memo holds them: a final line break adds no line.
QStringList memoLines(const QString &text);

// Reads every line before anything is stored. A line that is not name;description;price
// (exactly two ";", a price with a decimal comma, zero or more) or whose name or
// description does not fit its column is refused: false, *error names the line (from 1).
bool readList(
    const QStringList &lines, const ListOptions &options, QList<ListItem> *items, QString *error);

// One multi-row insert of `items` into the group `variationId`, each under a new id
// (appended to *ids).
QString sqlInsertItems(const QString &variationId, const QList<ListItem> &items,
    const ListOptions &options, QStringList *ids);

// "delete from <table> where id in (...)": removes the rows a run created.
QString sqlDeleteIds(const QString &table, const QStringList &ids);

} // namespace mivo
