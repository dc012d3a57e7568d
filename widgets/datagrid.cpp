#include "datagrid.h"

#include "layoutmemory.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopedValueRollback>

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Fixed row heights: nothing is measured per row when a million rows arrive.
    QHeaderView *linhas = verticalHeader();
    linhas->setSectionResizeMode(QHeaderView::Fixed);
    linhas->setDefaultSectionSize(fontMetrics().height() + 6);
    linhas->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Column size hints may carry a width alone; the titles keep a readable height anyway.
    horizontalHeader()->setMinimumHeight(fontMetrics().height() + 8);

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DataGrid::rememberColumns);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DataGrid::rememberColumns);
    connect(&mivo::LayoutMemory::instance(), &mivo::LayoutMemory::forgotten, this,
        &DataGrid::forgetColumns);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    for (const auto &ligacao : std::as_const(m_ligacoes))
        disconnect(ligacao);
    m_ligacoes.clear();
    m_model = qobject_cast<mivo::RecordSetModel *>(model);
    QTableView::setModel(model);
    if (!m_model)
        return;
    // Connected after the view's own handlers, so these run once the view is reset.
    m_ligacoes << connect(
        m_model, &mivo::RecordSetModel::currentRowChanged, this, &DataGrid::seguirRegistro);
    // The view's own reset sizes the columns too: not the operator's doing.
    m_ligacoes << connect(
        m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_arranging = true; });
    m_ligacoes << connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::aposReset);
    m_ligacoes << connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        aplicarLarguras();
        restoreColumns();
    });
    aposReset();
}

int DataGrid::linhaAtual() const
{
    return m_model ? m_model->currentRow() : currentIndex().row();
}

void DataGrid::aposReset()
{
    m_arranging = false;
    aplicarLarguras();
    restoreColumns();
    seguirRegistro(m_model ? m_model->currentRow() : -1);
}

void DataGrid::aplicarLarguras()
{
    if (!m_model)
        return;
    const QScopedValueRollback arranging(m_arranging, true);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const int largura = m_model->columnWidth(c); largura > 0)
            setColumnWidth(c, largura);
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    restoreColumns();
}

// Per window class: the window is the nearest MDI child or dialog around the grid. Known
// once the grid is shown, when the window is whole (its class is the final one). A grid
// whose window shows other columns at times (a lookup) keeps a layout for each set.
QString DataGrid::layoutKey()
{
    if (m_windowKey.isEmpty() && isVisible()) {
        QWidget *window = parentWidget();
        while (window && !window->inherits("MdiChild") && !qobject_cast<QDialog *>(window)
            && !window->isWindow())
            window = window->parentWidget();
        m_windowKey = QStringLiteral("grids/%1/%2")
                          .arg(window ? QString::fromLatin1(window->metaObject()->className())
                                      : QStringLiteral("-"),
                              objectName().isEmpty() ? QStringLiteral("grid") : objectName());
    }
    if (m_windowKey.isEmpty() || horizontalHeader()->count() == 0)
        return {};
    const QByteArray columns = columnTitles().join(QLatin1Char('\t')).toUtf8();
    return m_windowKey + QLatin1Char('/')
        + QString::fromLatin1(
            QCryptographicHash::hash(columns, QCryptographicHash::Sha1).toHex().left(16));
}

QStringList DataGrid::columnTitles() const
{
    QStringList titles;
    if (QAbstractItemModel *source = model())
        for (int c = 0; c < source->columnCount(); ++c)
            titles << source->headerData(c, Qt::Horizontal).toString();
    return titles;
}

void DataGrid::restoreColumns()
{
    const QString key = layoutKey();
    if (key.isEmpty())
        return;
    QHeaderView *header = horizontalHeader();
    const QVariantMap saved = mivo::LayoutMemory::instance().value(key).toMap();
    const QVariantList widths = saved.value(QStringLiteral("widths")).toList();
    const QVariantList order = saved.value(QStringLiteral("order")).toList();
    if (saved.value(QStringLiteral("columns")).toStringList() != columnTitles()
        || widths.size() != header->count() || order.size() != header->count())
        return;
    const QScopedValueRollback arranging(m_arranging, true);
    for (int c = 0; c < widths.size(); ++c)
        if (const int width = widths.at(c).toInt(); width > 0)
            header->resizeSection(c, width);
    for (int v = 0; v < order.size(); ++v) {
        const int logical = order.at(v).toInt();
        if (logical >= 0 && logical < header->count())
            header->moveSection(header->visualIndex(logical), v);
    }
}

void DataGrid::rememberColumns()
{
    if (m_arranging)
        return;
    const QString key = layoutKey();
    if (key.isEmpty())
        return;
    QHeaderView *header = horizontalHeader();
    QVariantList widths, order;
    for (int c = 0; c < header->count(); ++c) {
        widths << header->sectionSize(c);
        order << header->logicalIndex(c);
    }
    mivo::LayoutMemory::instance().setValue(key,
        QVariantMap { { QStringLiteral("columns"), columnTitles() },
            { QStringLiteral("widths"), widths }, { QStringLiteral("order"), order } });
}

void DataGrid::forgetColumns()
{
    QHeaderView *header = horizontalHeader();
    const QScopedValueRollback arranging(m_arranging, true);
    for (int c = 0; c < header->count(); ++c) {
        header->moveSection(header->visualIndex(c), c);
        header->resizeSection(c, header->defaultSectionSize());
    }
    aplicarLarguras();
}

void DataGrid::seguirRegistro(int linha)
{
    if (m_sincronizando || !m_model)
        return;
    m_sincronizando = true;
    if (linha < 0 || linha >= m_model->rowCount()) {
        selectionModel()->clear();
    } else if (currentIndex().row() != linha || !selectionModel()->isRowSelected(linha)) {
        const int coluna = qMax(0, currentIndex().column());
        const QModelIndex alvo = m_model->index(linha, qMin(coluna, m_model->columnCount() - 1));
        selectionModel()->setCurrentIndex(
            alvo, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(alvo);
    }
    m_sincronizando = false;
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_sincronizando || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    m_sincronizando = true;
    m_model->setCurrentRow(current.row());
    m_sincronizando = false;
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex indice = indexAt(event->position().toPoint());
    if (!indice.isValid() || event->button() != Qt::LeftButton)
        return;
    if (m_model && m_model->currentRow() != indice.row())
        m_model->setCurrentRow(indice.row());
    emit linhaDuploClique(indice.row());
}
