/*
 * A print preview dialog with an extra "Salvar PDF" action. Either constructor connects
 * paintRequested to whatever draws the pages, then adds the action. The action only emits
 * savePdfRequested.
 */
#include "reportpreview.h"

#include "bandedreport.h"

#include <QAction>
#include <QPrinter>
#include <QToolBar>

namespace mivo
{

ReportPreview::ReportPreview(const BandedReport &report, QWidget *parent)
    : QPrintPreviewDialog(parent)
{
    // The preview lays its pages out before the first paint request.
    report.applyPageLayout(*printer());
    // The lambda holds the report by reference, which is why the report must outlive the dialog.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
        [&report](QPrinter *printer) { report.render(*printer); });
    addSavePdf();
}

ReportPreview::ReportPreview(std::function<void(QPrinter *)> paint, QWidget *parent)
    : QPrintPreviewDialog(parent)
{
    connect(this, &QPrintPreviewDialog::paintRequested, this, std::move(paint));
    addSavePdf();
}

void ReportPreview::addSavePdf()
{
    m_savePdf = new QAction(QStringLiteral("Salvar PDF"), this);
    m_savePdf->setObjectName(QStringLiteral("savePdfAction"));
    connect(m_savePdf, &QAction::triggered, this, &ReportPreview::savePdfRequested);
    // The action goes on the dialog's first toolbar found. Without one it is added to the dialog
    // itself, so it still exists and stays reachable through savePdfAction().
    if (QToolBar *toolBar = findChild<QToolBar *>()) {
        toolBar->addSeparator();
        toolBar->addAction(m_savePdf);
    } else {
        addAction(m_savePdf);
    }
}

} // namespace mivo
