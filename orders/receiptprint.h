#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QWidget;

// The 48-column receipt on paper: a fixed-pitch face sized so that 48 columns fill the
// printable width of a thermal roll, and never larger than 10 pt on a wide page (A4); lines
// top to bottom over as many pages as they take. A line longer than 48 columns goes on in
// the next line rather than off the paper.
class ReceiptPrintout final
{
public:
    static constexpr int kColumns = 48;

    explicit ReceiptPrintout(const QString &text);

    // The lines as printed, each at most kColumns long.
    const QStringList &lines() const { return m_lines; }

    // A4 portrait with 10 mm margins, the page a preview starts from; the operator's printer
    // may then choose its own (a roll).
    static void applyDefaultPage(QPagedPaintDevice &device);
    // Pages painted; 0 when the device could not be painted on.
    int render(QPagedPaintDevice &device) const;
    bool writePdf(const QString &fileName, const QPageSize &page = QPageSize(QPageSize::A4),
        const QMarginsF &marginsMm = QMarginsF(10, 10, 10, 10)) const;

private:
    QStringList m_lines;
};

// The print preview of a receipt, with "Salvar PDF" (the file name asked through the
// program's prompts).
void printReceipt(const QString &text, QWidget *parent);
