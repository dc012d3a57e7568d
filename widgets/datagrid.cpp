#include "datagrid.h"

#include <QHeaderView>
#include <QMouseEvent>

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
    m_ligacoes << connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::aposReset);
    m_ligacoes << connect(
        m_model, &QAbstractItemModel::headerDataChanged, this, &DataGrid::aplicarLarguras);
    aposReset();
}

int DataGrid::linhaAtual() const
{
    return m_model ? m_model->currentRow() : currentIndex().row();
}

void DataGrid::aposReset()
{
    aplicarLarguras();
    seguirRegistro(m_model ? m_model->currentRow() : -1);
}

void DataGrid::aplicarLarguras()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const int largura = m_model->columnWidth(c); largura > 0)
            setColumnWidth(c, largura);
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
