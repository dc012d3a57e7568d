/*
 * Builds the order grid's look. corDoStatus maps a status code to a row colour, and
 * OrderStatusColours paints each cell from the status it reads straight from the record set behind
 * the model. prepararTitulos and prepararGradePedidos set the titles, palette, font, delegate and
 * column widths. prepararGradePedidos matches its sample texts to columns by position, so the
 * model's columns must follow colunasPedidos.
 */
#include "orderstatuscolours.h"

#include "datagrid.h"
#include "recordset.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QPainter>

// Exact, case-sensitive match on the stored code; any other text, including the empty status
// statusDaLinha gives, yields an invalid QColor.
QColor corDoStatus(const QString &status)
{
    // Windows colour numbers 11647996, 16747908 and 10354589.
    if (status == QLatin1String("WAITING_ACCEPT"))
        return QColor(252, 187, 177);
    if (status == QLatin1String("ACCEPTED"))
        return QColor(132, 141, 255);
    if (status == QLatin1String("IN_DELIVERY"))
        return QColor(157, 255, 157);
    return {};
}

QString OrderStatusColours::statusDaLinha(const QModelIndex &index)
{
    // Only a RecordSetModel is understood; any other model gives an empty status, so the row keeps
    // the grid's normal colours.
    const auto *modelo = qobject_cast<const mivo::RecordSetModel *>(index.model());
    const mivo::RecordSet *rs = modelo ? modelo->recordSet() : nullptr;
    if (!rs)
        return {};
    // The status is read by field name and the index's row, not from a grid column, so it is found
    // whether or not a status column is shown; a record set without the field gives an empty
    // status.
    const int campo = rs->fieldIndex(QStringLiteral("status"));
    return campo < 0 ? QString() : rs->textAt(index.row(), campo);
}

QString OrderStatusColours::operatorWords(const QString &code)
{
    static const QHash<QString, QString> words = {
        { QStringLiteral("WAITING_ACCEPT"), QStringLiteral("Aguardando aceite") },
        { QStringLiteral("ACCEPTED"), QStringLiteral("Aceito") },
        { QStringLiteral("IN_DELIVERY"), QStringLiteral("Saiu para entrega") },
        { QStringLiteral("DELIVERED"), QStringLiteral("Entregue") },
        { QStringLiteral("REJECTED"), QStringLiteral("Recusado") },
        { QStringLiteral("RETURNED"), QStringLiteral("Devolvido") },
        { QStringLiteral("DELIVERY_CASH"), QStringLiteral("Dinheiro") },
        { QStringLiteral("DELIVERY_CARD"), QStringLiteral("Cartão") },
    };
    // A code not in the table comes back as given, so a new code shows as stored rather than
    // blank.
    return words.value(code, code);
}

void OrderStatusColours::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // initStyleOption fills text, font and state from the model; the copy is then altered before
    // painting.
    QStyleOptionViewItem opcao(option);
    initStyleOption(&opcao, index);
    // Only the code columns: a customer could be called anything.
    if (const auto *modelo = qobject_cast<const mivo::RecordSetModel *>(index.model())) {
        const mivo::RecordSet *rs = modelo->recordSet();
        // fieldOfColumn maps the grid column to its record set field, so translation follows the
        // field name whatever the column order.
        const int campo = modelo->fieldOfColumn(index.column());
        if (rs && campo >= 0) {
            const QString nome = rs->fieldDef(campo).name;
            if (nome.compare(QLatin1String("status"), Qt::CaseInsensitive) == 0
                || nome.compare(QLatin1String("payment_type"), Qt::CaseInsensitive) == 0)
                opcao.text = operatorWords(opcao.text);
        }
    }
    // Black in both states, so text stays readable on the pale status colours as well as on a
    // selected row.
    opcao.palette.setColor(QPalette::Text, Qt::black);
    opcao.palette.setColor(QPalette::HighlightedText, Qt::black);
    const QColor cor = corDoStatus(statusDaLinha(index));
    if (cor.isValid()) {
        // The status colour wins over the selection colour.
        opcao.state &= ~QStyle::State_Selected;
        opcao.backgroundBrush = cor;
    }
    // Taken from the original option, because opcao has lost State_Selected; a row without a
    // status colour keeps the style's own selection look and gets no frame.
    const bool selecionada = cor.isValid() && (option.state & QStyle::State_Selected);
    // What QStyledItemDelegate::paint does, without initialising the option again.
    const QWidget *grade = opcao.widget;
    QStyle *estilo = grade ? grade->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, grade);
    if (selecionada) {
        // The row keeps its status colour; a thick black frame around the whole row shows,
        // on any colour, which order the action keys will act on.
        painter->save();
        QPen pena(Qt::black);
        pena.setWidth(2);
        painter->setPen(pena);
        // Inset one pixel top and bottom so the 2-pixel lines fall inside this cell's rectangle.
        const QRect r = opcao.rect.adjusted(0, 1, 0, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        // Each cell draws only top and bottom; the first column adds the left side, nudged one
        // pixel right, and the last column the right side, so the pieces join into one box around
        // the row.
        if (index.column() == 0)
            painter->drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        if (index.column() == index.model()->columnCount() - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
}

void prepararTitulos(QTableView *grade)
{
    QHeaderView *titulos = grade->horizontalHeader();
    titulos->setDefaultAlignment(Qt::AlignCenter);
    titulos->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: grey; color: white; font-weight: bold;"
        " border: 0; border-right: 1px solid #d0d0d0; padding: 3px; }"));
    // Bold titles are a little taller than the grid's own floor for them.
    QFont negrito = titulos->font();
    negrito.setBold(true);
    titulos->setMinimumHeight(QFontMetrics(negrito).height() + 8);
}

QList<mivo::RecordSetModel::Column> colunasPedidos()
{
    return { { QStringLiteral("name"), QStringLiteral("Restaurante"), 177, {} },
        { QStringLiteral("phone"), QStringLiteral("Fone Restaurante"), 0, {} },
        { QStringLiteral("CliName"), QStringLiteral("Cliente"), 190, {} },
        { QStringLiteral("CliFone"), QStringLiteral("Fone Cliente"), 0, {} },
        { QStringLiteral("datahora"), QStringLiteral("Hora"), 0, {} },
        { QStringLiteral("status"), QStringLiteral("Status"), 0, {} },
        { QStringLiteral("total"), QStringLiteral("Total"), 0, QStringLiteral("R$ #,##0.00") },
        { QStringLiteral("payment_type"), QStringLiteral("Pagamento"), 0, {} } };
}

void prepararGradePedidos(DataGrid *grade, mivo::RecordSetModel *modelo)
{
    grade->setAlternatingRowColors(false);
    QPalette paleta = grade->palette();
    paleta.setColor(QPalette::Base, QColor(215, 230, 240)); // 15787735
    paleta.setColor(QPalette::Text, Qt::black);
    grade->setPalette(paleta);
    prepararTitulos(grade);
    QFont fonte = grade->font();
    fonte.setPointSize(9);
    grade->setFont(fonte);
    // Rows are the font's line height plus 6 pixels, so the 9 pt text has a little room.
    grade->verticalHeader()->setDefaultSectionSize(QFontMetrics(fonte).height() + 6);
    // The delegate is parented to the grid, which owns and deletes it.
    grade->setItemDelegate(new OrderStatusColours(grade));
    // Set before the width loop, which reads the model's column widths and titles.
    grade->setModel(modelo);
    // Columns without a set width fit their usual contents.
    const QFontMetrics medida(fonte);
    // Phones are stored as digits alone.
    const QStringList amostras
        = { QString(), QStringLiteral("88999999999"), QString(), QStringLiteral("88999999999"),
              QStringLiteral("00/00/0000 00:00:00"), QStringLiteral("Aguardando aceite"),
              QStringLiteral("R$ 00.000,00"), QStringLiteral("Pagamento") };
    QFont negrito = fonte;
    negrito.setBold(true);
    const QFontMetrics titulo(negrito);
    // A width given in colunasPedidos, such as 177 for Restaurante, is kept, and an empty sample
    // leaves its column alone; otherwise the width is the wider of the sample in the grid font and
    // the title in bold, plus 14. For Pagamento both texts are the same word, so the bold title
    // sets the width.
    for (int c = 0; c < modelo->columnCount() && c < amostras.size(); ++c)
        if (modelo->columnWidth(c) <= 0 && !amostras[c].isEmpty())
            grade->setColumnWidth(c,
                qMax(medida.horizontalAdvance(amostras[c]),
                    titulo.horizontalAdvance(modelo->headerData(c, Qt::Horizontal).toString()))
                    + 14);
}
