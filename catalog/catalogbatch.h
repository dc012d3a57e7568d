#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QProgressDialog;
class QWidget;

namespace mivo
{

// A run of stores that stands or goes as a whole (bulk item entry, cloning of variations):
// a progress dialog with a count and "Cancelar", the ids of every row the run created, and
// their removal when the run fails or is cancelled. The connector runs one statement per
// request and no transaction spans two, so the undo is a delete of exactly those ids.
class CatalogBatch final
{
public:
    CatalogBatch(QWidget *parent, const QString &title, int total);
    ~CatalogBatch();
    CatalogBatch(const CatalogBatch &) = delete;
    CatalogBatch &operator=(const CatalogBatch &) = delete;

    // Shows `done` of the total with `text`; false once the operator has cancelled.
    bool step(int done, const QString &text);
    // Stores `sql`, which creates the rows `ids` of `table`; false when the store failed
    // (the connector's message was shown).
    bool store(const QString &sql, const QString &table, const QStringList &ids);
    // Deletes what the run created, newest first; false when a delete failed.
    bool undo();
    // Closes the progress dialog.
    void finish();

    int created(const QString &table) const;

private:
    std::unique_ptr<QProgressDialog> m_progress;
    QList<QPair<QString, QStringList>> m_created; // table, ids, in the order stored
};

} // namespace mivo
