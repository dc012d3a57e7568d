#include "orderstatuscolours.h"

#include "datagrid.h"
#include "recordset.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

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
    const auto *modelo = qobject_cast<const mivo::RecordSetModel *>(index.model());
    const mivo::RecordSet *rs = modelo ? modelo->recordSet() : nullptr;
    if (!rs)
        return {};
    const int campo = rs->fieldIndex(QStringLiteral("status"));
    return campo < 0 ? QString() : rs->textAt(index.row(), campo);
}

void OrderStatusColours::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opcao(option);
    initStyleOption(&opcao, index);
    opcao.palette.setColor(QPalette::Text, Qt::black);
    opcao.palette.setColor(QPalette::HighlightedText, Qt::black);
    const QColor cor = corDoStatus(statusDaLinha(index));
    if (cor.isValid()) {
        // The status colour wins over the selection colour.
        opcao.state &= ~QStyle::State_Selected;
        opcao.backgroundBrush = cor;
    }
    const bool selecionada = cor.isValid() && (option.state & QStyle::State_Selected);
    // What QStyledItemDelegate::paint does, without initialising the option again.
    const QWidget *grade = opcao.widget;
    QStyle *estilo = grade ? grade->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, painter, grade);
    if (selecionada) {
        // The row keeps its status colour; a thin darker rule above and below still shows
        // which order the action keys will act on.
        painter->save();
        painter->setPen(cor.darker(170));
        painter->drawLine(opcao.rect.topLeft(), opcao.rect.topRight());
        painter->drawLine(opcao.rect.bottomLeft(), opcao.rect.bottomRight());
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
        { QStringLiteral("CliFone"), QStringLiteral("Fone Cliente"), 90, {} },
        { QStringLiteral("datahora"), QStringLiteral("Hora"), 0, {} },
        { QStringLiteral("status"), QStringLiteral("Status"), 101, {} },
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
    grade->verticalHeader()->setDefaultSectionSize(QFontMetrics(fonte).height() + 6);
    grade->setItemDelegate(new OrderStatusColours(grade));
    grade->setModel(modelo);
    // Columns without a set width fit their usual contents.
    const QFontMetrics medida(fonte);
    const QStringList amostras = { QString(), QStringLiteral("(88) 99999-99999"), QString(),
        QString(), QStringLiteral("00/00/0000 00:00:00"), QString(), QStringLiteral("R$ 00.000,00"),
        QStringLiteral("DELIVERY_CARD") };
    for (int c = 0; c < modelo->columnCount() && c < amostras.size(); ++c)
        if (modelo->columnWidth(c) <= 0 && !amostras[c].isEmpty())
            grade->setColumnWidth(c, medida.horizontalAdvance(amostras[c]) + 14);
}
