#pragma once

#include "recordset.h" // recordsetmodel.h holds a QPointer<RecordSet>
#include "recordsetmodel.h"

#include <QPointer>
#include <QTableView>

// The read-only grid over a record set: whole-row selection, one fixed row height (cheap
// on a million rows), column widths from the model's column list, and the view's current
// row kept in step with the record set's current record in both directions.
class DataGrid final : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);

    // Binds the grid to a RecordSetModel (nullptr unbinds). Other models work as a plain
    // read-only table.
    void setModel(QAbstractItemModel *model) override;
    mivo::RecordSetModel *recordSetModel() const { return m_model; }

    // The record set's current row as the grid shows it (-1 when none).
    int linhaAtual() const;

Q_SIGNALS:
    // A row was double-clicked; it is already the record set's current record.
    void linhaDuploClique(int linha);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void seguirRegistro(int linha);
    void aplicarLarguras();
    void aposReset();

    QPointer<mivo::RecordSetModel> m_model;
    QList<QMetaObject::Connection> m_ligacoes;
    bool m_sincronizando = false;
};
