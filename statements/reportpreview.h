#pragma once

#include <QPrintPreviewDialog>

#include <functional>

class QAction;

namespace mivo
{

class BandedReport;

// The print preview of a report, with a "Salvar PDF" action beside the printer's. The file
// name is asked by whoever owns the preview (through the program's prompts), so the action
// only signals.
class ReportPreview final : public QPrintPreviewDialog
{
    Q_OBJECT

public:
    // The report is painted on demand and must outlive the dialog.
    explicit ReportPreview(const BandedReport &report, QWidget *parent = nullptr);
    // Any printout: `paint` draws every page on the printer it gets. The page layout to
    // start from is set on printer() by the caller.
    explicit ReportPreview(std::function<void(QPrinter *)> paint, QWidget *parent = nullptr);

    QAction *savePdfAction() const { return m_savePdf; }

signals:
    void savePdfRequested();

private:
    void addSavePdf();

    QAction *m_savePdf = nullptr;
};

} // namespace mivo
