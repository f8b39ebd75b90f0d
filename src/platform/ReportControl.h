#pragma once
// The report control: the settings a caller makes before running a report (template, window
// title, data files, formulas, selection formula, destination, window state) and the run command.
// Every setting stays as it was left from one run to the next until a caller changes or empties
// it; callers rely on that. A failed setting or run throws ReportError, whose number and
// description the callers show with reportErrorMessage().
#include "platform/report/ReportError.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

namespace report {
class ReportDocument;
}

// The name a report's document goes by (the print dialog's proposed file, the print queue): its
// title without folder separators, characters no file name may hold or dots, never empty.
QString documentName(const QString& title);

// A QObject only so a window can own it; it has no signals (and so no meta-object).
class ReportControl : public QObject {
public:
    explicit ReportControl(QObject* parent = nullptr);
    ~ReportControl() override;

    // Full path of the template. A backslash counts as a folder separator, as in the paths the
    // program builds from its folder and a template's name.
    void setReportFile(const QString& path);
    QString reportFile() const { return m_reportFile; }
    void setWindowTitle(const QString& title);
    QString windowTitle() const { return m_windowTitle; }
    // The database file the template reads; index 0 is the one used.
    void setDataFile(int index, const QString& path);
    QString dataFile(int index) const { return m_dataFiles.value(index); }
    // A formula such as `Titolo = "…"`; the empty text clears the slot. Throws
    // ReportError(FormulaSyntax) for a text that does not parse (the slot then holds it anyway,
    // so the next run fails too rather than print a stale value).
    void setFormula(int index, const QString& text);
    QString formula(int index) const { return m_formulas.value(index); }
    // The rows to print, in the selection language; the empty text selects every row. Throws
    // ReportError(SelectionSyntax) as setFormula does.
    void setSelectionFormula(const QString& text);
    QString selectionFormula() const { return m_selection; }
    // 0: a preview window on the screen.
    void setDestination(int destination);
    int destination() const { return m_destination; }
    // 0 normal, 1 minimised, 2 maximised.
    void setWindowState(int state);
    int windowState() const { return m_windowState; }
    // A numbered engine setting kept for callers that make it (the program sets number 67 to 2);
    // it changes nothing here.
    void setEngineSetting(int number, int value);
    // A value the templates' selections reach by Param(Name), kept like the other settings; an
    // invalid value removes it.
    void setParameter(const QString& name, const QVariant& value);
    QVariant parameter(const QString& name) const { return m_parameters.value(name.toLower()); }
    // 1 runs the report; other actions are refused.
    void setAction(int action);
    void run();

    // Tests and benchmarks: when set, runs write this PDF file instead of opening a preview.
    void setPdfOutput(const QString& path) { m_pdfOutput = path; }
    // The rows and totals of the last successful run as printed, page by page (written out when
    // asked: the program never asks).
    QString lastDump() const;
    int lastPageCount() const { return m_lastPageCount; }
    // The preview window of the last run, while it is open.
    QPrintPreviewDialog* previewWindow() const { return m_preview; }

    // Called with every preview window just shown. The preview is never modal, so a run returns
    // at once; tests use this to look at the window and close it.
    static void setPreviewObserver(std::function<void(QPrintPreviewDialog*)> observer);

private:
    QString m_reportFile;
    QString m_windowTitle;
    QMap<int, QString> m_dataFiles;
    QMap<int, QString> m_formulas;
    QString m_selection;
    QHash<QString, QVariant> m_parameters;
    int m_destination = 0;
    int m_windowState = 0;
    QMap<int, int> m_engineSettings;
    QString m_pdfOutput;
    std::shared_ptr<const report::ReportDocument> m_lastDocument;
    int m_lastPageCount = 0;
    QPointer<QPrintPreviewDialog> m_preview;
    std::vector<QPointer<QPrintPreviewDialog>> m_previews;
};

} // namespace platform
