#pragma once

#include "recordset.h"
#include "recordsetmodel.h"

#include <QColor>
#include <QStyledItemDelegate>

class QTableView;
class DataGrid;

// The order grid shared by the order windows: the columns, the titles (centred, white bold
// on grey), the pale blue background and the row colour of each open status.

// The row colour of an order status; an invalid colour for every other status (finished
// or unknown), which keeps the grid's normal colours.
QColor corDoStatus(const QString &status);

// Paints each cell in black text on its row's status colour, also on the selected row (then
// framed in black), with the status and payment codes in the operator's words.
class OrderStatusColours final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

    // The status of the row behind `index` (empty when the model is not a record set's).
    static QString statusDaLinha(const QModelIndex &index);
    // The operator's words for a stored status or payment code ("WAITING_ACCEPT" →
    // "Aguardando aceite", "DELIVERY_CASH" → "Dinheiro"); any other code as stored.
    static QString operatorWords(const QString &code);
};

// Titles centred in white bold on grey.
void prepararTitulos(QTableView *grade);

// The monitor's columns, in order.
QList<mivo::RecordSetModel::Column> colunasPedidos();

// Titles, background, row colours and the model on `grade`.
void prepararGradePedidos(DataGrid *grade, mivo::RecordSetModel *modelo);
