/*
 * Shows a progress dialog for a multi-step run and records the table and ids of each successful
 * store so that the run can be rolled back. A caller builds it with the total, calls step before
 * each store and store for each statement, then finish. On failure or cancel, undo deletes the
 * recorded ids, newest first, in chunks.
 */
#include "catalogbatch.h"

#include "variationlist.h"

#include "untDM.h"

#include <QProgressDialog>

namespace mivo
{

namespace
{
// Ids per delete: keeps each undo statement well inside the request size limit.
constexpr int DeleteChunk = 200;
} // namespace

CatalogBatch::CatalogBatch(QWidget *parent, const QString &title, int total)
    : m_progress(std::make_unique<QProgressDialog>(parent))
{
    m_progress->setObjectName(QStringLiteral("progressoLote"));
    m_progress->setWindowTitle(title);
    m_progress->setCancelButtonText(QStringLiteral("Cancelar"));
    // The values passed to step are read against 0..total.
    m_progress->setRange(0, total);
    m_progress->setMinimumDuration(0);
    // Reaching the maximum neither hides nor resets the dialog; only finish closes it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->show();
}

CatalogBatch::~CatalogBatch() = default;

bool CatalogBatch::step(int done, const QString &text)
{
    m_progress->setLabelText(text);
    m_progress->setValue(done); // modal: lets the Cancel click through
    return !m_progress->wasCanceled();
}

bool CatalogBatch::store(const QString &sql, const QString &table, const QStringList &ids)
{
    if (!DM || !DM->GravarDados(QString(), sql))
        return false;
    // Ids are recorded only after a successful store, so undo never deletes rows whose insert
    // failed.
    m_created.append({ table, ids });
    return true;
}

bool CatalogBatch::undo()
{
    bool ok = true;
    while (!m_created.isEmpty()) {
        // takeLast empties the list as it goes, so a second undo deletes nothing.
        const auto [table, ids] = m_created.takeLast();
        // For example, 450 ids become deletes of 200, 200 and 50.
        for (qsizetype i = 0; i < ids.size(); i += DeleteChunk)
            ok = DM && DM->GravarDados(QString(), sqlDeleteIds(table, ids.mid(i, DeleteChunk)))
                && ok;
    }
    return ok;
}

void CatalogBatch::finish()
{
    m_progress->setValue(m_progress->maximum());
    m_progress->close();
}

int CatalogBatch::created(const QString &table) const
{
    int count = 0;
    for (const auto &[t, ids] : m_created)
        if (t == table)
            count += int(ids.size());
    return count;
}

} // namespace mivo
