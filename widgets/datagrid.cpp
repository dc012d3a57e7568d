/*
 * A read-only table view over a RecordSetModel that keeps the view's current row and the model's
 * current row in step. Its context menu copies the selected rows as tab-separated text and exports
 * all rows to CSV. After each reset it applies the model's width hints. The operator's widths and
 * column order are saved in LayoutMemory under a key made from the enclosing window's class, the
 * grid's name and a hash of the column titles, and restored on show and on reset. m_arranging
 * marks code-made resizes and moves so they are not saved, and m_sincronizando stops the two row
 * handlers from feeding each other.
 */
#include "datagrid.h"

#include "layoutmemory.h"
#include "prompts.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScopedValueRollback>

#include <algorithm>

namespace
{

// One line per row: a cell's own breaks and tabs would split it.
QString flat(QString text)
{
    // Tabs and line breaks become spaces, so each row is one line and tabs still separate the
    // cells alone.
    for (const QChar c : { QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n') })
        text.replace(c, QLatin1Char(' '));
    return text;
}

QString csvCell(const QString &text)
{
    // A cell is quoted only when it holds the ';' separator, a quote or a line break, with inner
    // quotes doubled: a"b;c becomes "a""b;c".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\""))
        + QLatin1Char('"');
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be picked for "Copiar"; the current row stays the record set's.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Fixed row heights: nothing is measured per row when a million rows arrive.
    QHeaderView *linhas = verticalHeader();
    linhas->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus 6 pixels.
    linhas->setDefaultSectionSize(fontMetrics().height() + 6);
    linhas->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Column size hints may carry a width alone; the titles keep a readable height anyway.
    horizontalHeader()->setMinimumHeight(fontMetrics().height() + 8);

    // Every resize or move saves the layout, except those rememberColumns skips while m_arranging
    // is set.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DataGrid::rememberColumns);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DataGrid::rememberColumns);
    connect(&mivo::LayoutMemory::instance(), &mivo::LayoutMemory::forgotten, this,
        &DataGrid::forgetColumns);
    m_copiar = new QAction(QStringLiteral("Copiar"), this);
    m_copiar->setObjectName(QStringLiteral("gridCopiar"));
    connect(m_copiar, &QAction::triggered, this, [this] {
        // The clipboard can be null, and then nothing is copied.
        if (QClipboard *area = QGuiApplication::clipboard())
            area->setText(selectedRowsText());
    });
    m_exportar = new QAction(QStringLiteral("Exportar CSV…"), this);
    m_exportar->setObjectName(QStringLiteral("gridExportarCSV"));
    connect(m_exportar, &QAction::triggered, this, [this] { exportCsv(); });
}

void DataGrid::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addActions({ m_copiar, m_exportar });
    menu.exec(event->globalPos());
}

QList<int> DataGrid::shownColumns() const
{
    QList<int> columns;
    const QAbstractItemModel *m = model();
    if (!m)
        return columns;
    // In the order the operator sees them.
    for (int visual = 0; visual < m->columnCount(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (logical >= 0 && !isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}

QString DataGrid::selectedRowsText() const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return {};
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    // With no selected rows the current row is used, and with neither the text is empty. Sorting
    // puts rows in model order whatever order they were picked in.
    if (rows.isEmpty() && currentIndex().isValid())
        rows << currentIndex().row();
    std::sort(rows.begin(), rows.end());
    const QList<int> columns = shownColumns();
    QString text;
    for (const int row : std::as_const(rows)) {
        QStringList cells;
        for (const int column : columns)
            cells << flat(m->index(row, column).data(Qt::DisplayRole).toString());
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QByteArray DataGrid::csv() const
{
    const QAbstractItemModel *m = model();
    if (!m)
        return {};
    const QList<int> columns = shownColumns();
    QStringList cells;
    for (const int column : columns)
        cells << csvCell(m->headerData(column, Qt::Horizontal).toString());
    QString text = cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (int row = 0; row < m->rowCount(); ++row) {
        cells.clear();
        for (const int column : columns) {
            const QModelIndex index = m->index(row, column);
            // The EditRole type decides: doubles use up to 15 significant digits with a decimal
            // comma, so 1234.5 becomes "1234,5". 'g' formatting gives very large or tiny values in
            // exponent form.
            const QVariant value = index.data(Qt::EditRole);
            // Money and other fractions as plain numbers ("1234,5"), not as "R$ 1.234,50":
            // a spreadsheet then sums them.
            if (value.typeId() == QMetaType::Double)
                cells << QString::number(value.toDouble(), 'g', 15)
                             .replace(QLatin1Char('.'), QLatin1Char(','));
            else
                cells << csvCell(index.data(Qt::DisplayRole).toString());
        }
        // Each line, headers included, ends with CRLF.
        text += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // The byte order mark tells a spreadsheet the file is UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool DataGrid::exportCsv(const QString &suggestedName)
{
    mivo::Prompts &prompts = mivo::Prompts::instance();
    // With no model or no rows, no file dialog opens.
    if (!model() || model()->rowCount() == 0) {
        prompts.message(QStringLiteral("Não há linhas para exportar"));
        return false;
    }
    const QString fileName = prompts.saveFileName(QStringLiteral("Exportar CSV"),
        QStringLiteral("Arquivos CSV (*.csv)"),
        suggestedName.isEmpty() ? QStringLiteral("lista.csv") : suggestedName);
    if (fileName.isEmpty())
        return false;
    // QSaveFile writes aside and replaces the target only on commit, so a failed export leaves an
    // existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv()) < 0 || !file.commit()) {
        prompts.message(QStringLiteral("Não foi possível gravar o arquivo %1").arg(fileName));
        return false;
    }
    return true;
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    // The previous model's connections are dropped so it no longer moves this grid's selection.
    for (const auto &ligacao : std::as_const(m_ligacoes))
        disconnect(ligacao);
    m_ligacoes.clear();
    // For a model that is not a RecordSetModel, m_model is null: the model is still shown, but
    // there are no width hints and no current-row link.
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
    // Runs the reset steps once for the model just set.
    aposReset();
}

int DataGrid::linhaAtual() const
{
    return m_model ? m_model->currentRow() : currentIndex().row();
}

void DataGrid::aposReset()
{
    // Cleared first; aplicarLarguras and restoreColumns each raise it again for their own changes.
    m_arranging = false;
    aplicarLarguras();
    restoreColumns();
    // Without a RecordSetModel, -1 clears the selection.
    seguirRegistro(m_model ? m_model->currentRow() : -1);
}

void DataGrid::aplicarLarguras()
{
    if (!m_model)
        return;
    // QScopedValueRollback restores the previous value at scope end, so a call made inside another
    // arrangement stays arranging. Widths of 0 or less leave a column as it is.
    const QScopedValueRollback arranging(m_arranging, true);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (const int largura = m_model->columnWidth(c); largura > 0)
            setColumnWidth(c, largura);
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The key can only be built once the grid is visible, so the layout is restored here as well
    // as on reset.
    restoreColumns();
}

// Per window class: the window is the nearest MDI child or dialog around the grid. Known
// once the grid is shown, when the window is whole (its class is the final one). A grid
// whose window shows other columns at times (a lookup) keeps a layout for each set.
QString DataGrid::layoutKey()
{
    // Computed once, on the first call while visible, then cached. The walk stops at an MdiChild,
    // a dialog or a top-level window; without one the class part is "-", and an unnamed grid is
    // "grid".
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
    // The titles, joined by tabs, are hashed with SHA-1 and the first 16 hex characters appended,
    // so each set of columns gets its own layout. With no columns the key is empty and nothing is
    // saved or restored.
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
    // A saved layout is applied only when its titles and both list sizes match the current columns
    // exactly; otherwise it is ignored.
    if (saved.value(QStringLiteral("columns")).toStringList() != columnTitles()
        || widths.size() != header->count() || order.size() != header->count())
        return;
    const QScopedValueRollback arranging(m_arranging, true);
    for (int c = 0; c < widths.size(); ++c)
        if (const int width = widths.at(c).toInt(); width > 0)
            header->resizeSection(c, width);
    // Positions are filled from left to right. Example: order [2,0,1] first moves logical 2 to
    // position 0, then logical 0 to position 1, leaving 1 last.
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
        // Widths are stored by logical column, order by visual position, matching how
        // restoreColumns reads them.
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
    // Moves each logical column back to its own position at the default size, then reapplies the
    // model's hints.
    for (int c = 0; c < header->count(); ++c) {
        header->moveSection(header->visualIndex(c), c);
        header->resizeSection(c, header->defaultSectionSize());
    }
    aplicarLarguras();
}

void DataGrid::seguirRegistro(int linha)
{
    // The guard stops setCurrentIndex from reaching currentChanged and setting the model's row
    // back.
    if (m_sincronizando || !m_model)
        return;
    m_sincronizando = true;
    if (linha < 0 || linha >= m_model->rowCount()) {
        selectionModel()->clear();
    } else if (currentIndex().row() != linha || !selectionModel()->isRowSelected(linha)) {
        // Keeps the current column, clamped to the model's range; no current column gives 0.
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
    // Invalid indexes, the row the model already has, and changes made by seguirRegistro are not
    // passed to the model.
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
    // The model's row is set before the signal, so handlers find the clicked row current. Only the
    // left button emits it.
    if (m_model && m_model->currentRow() != indice.row())
        m_model->setCurrentRow(indice.row());
    emit linhaDuploClique(indice.row());
}
