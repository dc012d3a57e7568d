#pragma once

#include "recordset.h" // recordsetmodel.h holds a QPointer<RecordSet>
#include "recordsetmodel.h"

#include <QPointer>
#include <QTableView>

// The read-only grid over a record set: whole-row selection, one fixed row height (cheap
// on a million rows), column widths from the model's column list, and the view's current
// row kept in step with the record set's current record in both directions. Every grid
// offers "Copiar" (the selected rows, for pasting into a spreadsheet) and "Exportar CSV…"
// (every row) on its context menu; a window with a menu of its own adds these actions to it.
// The widths and order the operator gives the columns are remembered per window class and
// grid (LayoutMemory) and come back with the same columns.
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

    // "Copiar" and "Exportar CSV…", for a window's own context menu.
    QAction *copyAction() const { return m_copiar; }
    QAction *exportAction() const { return m_exportar; }
    // The selected rows (the current one when none is selected) as shown, one line each,
    // cells separated by tabs.
    QString selectedRowsText() const;
    // Every row as the spreadsheets of Brazil read it: ';' between cells, numbers with a
    // decimal comma and no grouping, a title line, UTF-8 with a byte order mark.
    QByteArray csv() const;
    // Asks for a file name (suggesting `suggestedName`) and writes csv() there; false when
    // cancelled or not written (the operator is told why).
    bool exportCsv(const QString &suggestedName = QString());

Q_SIGNALS:
    // A row was double-clicked; it is already the record set's current record.
    void linhaDuploClique(int linha);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QList<int> shownColumns() const;
    void seguirRegistro(int linha);
    void aplicarLarguras();
    void aposReset();
    QString layoutKey(); // empty until shown with columns
    QStringList columnTitles() const;
    void restoreColumns();
    void rememberColumns();
    void forgetColumns();

    QAction *m_copiar = nullptr;
    QAction *m_exportar = nullptr;
    QPointer<mivo::RecordSetModel> m_model;
    QList<QMetaObject::Connection> m_ligacoes;
    bool m_sincronizando = false;
    bool m_arranging = false; // the program, not the operator, is sizing the columns
    QString m_windowKey;
};
