#include "ReportControl.h"

#include "Boundary.h"
#include "platform/Forms.h"
#include "platform/WaitCursor.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportFormula.h"
#include "platform/report/ReportTemplate.h"

#include <QAction>
#include <QAtomicInt>
#include <QDir>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <memory>

namespace platform {

namespace {

std::function<void(QPrintPreviewDialog*)>& previewObserver() {
    static std::function<void(QPrintPreviewDialog*)> observer;
    return observer;
}

// The printer must outlive the dialog that paints on it, so it is built first (a base before
// the dialog) and goes with the dialog.
struct PrinterHolder {
    QPrinter reportPrinter{QPrinter::HighResolution};
};

class ReportPreview : private PrinterHolder, public QPrintPreviewDialog {
public:
    explicit ReportPreview(std::shared_ptr<const report::ReportDocument> document)
        : QPrintPreviewDialog(&reportPrinter), m_document(std::move(document)) {
        setAttribute(Qt::WA_DeleteOnClose);
        reportPrinter.setFullPage(true);
        reportPrinter.setPageLayout(m_document->pageLayout());
        // The print dialog proposes a file named after the document, in an existing folder.
        reportPrinter.setDocName(documentName(m_document->title()));
        connectGuarded(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
            const WaitCursor attesa; // a season's pages take a while to draw or print
            QPainter painter(target);
            m_document->paint(painter, *target);
        });
    }

private:
    std::shared_ptr<const report::ReportDocument> m_document;
};

QString connectionName() {
    static QAtomicInt counter;
    return QStringLiteral("report-data-%1").arg(counter.fetchAndAddRelaxed(1));
}

ReportError invalidSetting(const QString& what) {
    return ReportError(ReportErrorKind::InvalidSetting, what);
}

// The window a preview opens over: the window of the program in use, else the one the control
// belongs to.
QWidget* previewOwner(const QObject* control) {
    if (Form* active = Forms::activeForm(); active && active->isVisible())
        return active;
    for (const QObject* o = control ? control->parent() : nullptr; o; o = o->parent())
        if (const auto* w = qobject_cast<const QWidget*>(o); w && w->window()->isVisible())
            return w->window();
    return nullptr;
}

// Most of the screen, over the owner: a size the page's width can be read at. A maximised preview
// starts from it too, so the window system's maximising barely moves the page.
void placeReadable(QPrintPreviewDialog* preview, const QWidget* owner) {
    if (const QScreen* screen = owner ? owner->screen() : preview->screen()) {
        const QRect area = screen->availableGeometry();
        preview->resize(area.width() * 9 / 10, area.height() * 9 / 10);
        preview->move(area.center() - preview->rect().center());
    }
    if (owner)
        centreOnOwner(preview, owner);
}

// Active, in front, at the top of the first page.
void bringToFront(QPrintPreviewDialog* preview) {
    preview->raise();
    preview->activateWindow();
    if (auto* view = preview->findChild<QGraphicsView*>())
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

} // namespace

QString documentName(const QString& title) {
    // A separator, a dot or a character no file name may hold makes a dash, and runs of blanks one
    // blank, so "Periodo  :  1/12/2026" reads "Periodo - 1-12-2026". A dot would be taken for the
    // start of an extension.
    QString name;
    for (const QChar c : title) {
        const bool forbidden = c.unicode() < 32 || c == u'/' || c == u'\\' || c == u':' || c == u'*' ||
                               c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'.';
        name += forbidden ? QChar(u'-') : c;
    }
    name = name.simplified();
    while (name.startsWith(u'-') || name.startsWith(u' '))
        name.remove(0, 1);
    // Within the file systems' 255 bytes, with room for the extension, cut between whole characters:
    // half of one (of a surrogate pair, or of a flag made of two) would be saved as "?".
    if (name.toUtf8().size() > 200) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
        qsizetype kept = 0;
        qsizetype bytes = 0;
        for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
            bytes += QStringView(name).sliced(kept, next - kept).toUtf8().size();
            if (bytes > 200)
                break;
            kept = next;
        }
        name.truncate(kept);
    }
    while (name.endsWith(u'-') || name.endsWith(u' '))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

ReportControl::ReportControl(QObject* parent) : QObject(parent) {}

ReportControl::~ReportControl() {
    // The previews belong to the control that opened them.
    for (const auto& preview : m_previews)
        delete preview.data();
}

void ReportControl::setPreviewObserver(std::function<void(QPrintPreviewDialog*)> observer) {
    previewObserver() = std::move(observer);
}

void ReportControl::setReportFile(const QString& path) {
    m_reportFile = path;
}

void ReportControl::setWindowTitle(const QString& title) {
    m_windowTitle = title;
}

void ReportControl::setDataFile(int index, const QString& path) {
    if (index < 0)
        throw invalidSetting(QStringLiteral("Indice del file di dati non valido: %1").arg(index));
    m_dataFiles[index] = path;
}

void ReportControl::setFormula(int index, const QString& text) {
    if (index < 0)
        throw invalidSetting(QStringLiteral("Indice della formula non valido: %1").arg(index));
    if (text.isEmpty())
        m_formulas.remove(index);
    else
        m_formulas[index] = text;
    report::parseNamedFormula(text);
}

void ReportControl::setParameter(const QString& name, const QVariant& value) {
    if (value.isValid())
        m_parameters.insert(name.toLower(), value);
    else
        m_parameters.remove(name.toLower());
}

void ReportControl::setSelectionFormula(const QString& text) {
    m_selection = text;
    report::SelectionFormula::parse(text);
}

void ReportControl::setDestination(int destination) {
    if (destination != 0)
        throw invalidSetting(QStringLiteral("Destinazione non prevista: %1").arg(destination));
    m_destination = destination;
}

void ReportControl::setWindowState(int state) {
    if (state < 0 || state > 2)
        throw invalidSetting(QStringLiteral("Stato della finestra non previsto: %1").arg(state));
    m_windowState = state;
}

void ReportControl::setEngineSetting(int number, int value) {
    m_engineSettings[number] = value;
}

void ReportControl::setAction(int action) {
    if (action != 1)
        throw invalidSetting(QStringLiteral("Azione non prevista: %1").arg(action));
    run();
}

void ReportControl::run() {
    const WaitCursor attesa; // reading a season's rows and laying them out take a while
    const QString templatePath =
        QDir::fromNativeSeparators(QString(m_reportFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const report::ReportTemplate t = report::loadTemplate(templatePath);

    QHash<QString, QString> formulas;
    for (const QString& text : std::as_const(m_formulas))
        if (const auto f = report::parseNamedFormula(text))
            formulas.insert(f->name.toLower(), f->value);

    report::ReportRows rows =
        report::readRows(m_dataFiles.value(0), t, m_selection, connectionName(), m_parameters);
    auto document = std::make_shared<const report::ReportDocument>(
        report::ReportDocument::build(t, std::move(rows), formulas));

    if (!m_pdfOutput.isEmpty()) {
        document->writePdf(m_pdfOutput, m_windowTitle);
    } else {
        auto* preview = new ReportPreview(document); // deletes itself on close, or with the control
        preview->setWindowTitle(m_windowTitle.isEmpty() ? document->title() : m_windowTitle);
        m_preview = preview;
        m_previews.erase(
            std::remove_if(m_previews.begin(), m_previews.end(), [](const auto& p) { return p.isNull(); }),
            m_previews.end());
        m_previews.emplace_back(preview);
        // Over the window that opened it, which it stays above, with the page's width in view.
        QWidget* owner = previewOwner(this);
        setWindowOwner(preview, owner);
        if (QAction* fitWidth = preview->findChild<QAction*>(QStringLiteral("fitWidthAction")))
            fitWidth->trigger();
        placeReadable(preview, owner);
        if (m_windowState == 2)
            preview->showMaximized();
        else if (m_windowState == 1)
            preview->showMinimized();
        else
            preview->show();
        if (m_windowState != 1) {
            bringToFront(preview);
            // Once more when the caller is done: a dialog that unloads after its run gives the
            // focus back to the window under it.
            singleShotGuarded(0, preview, [preview] { bringToFront(preview); });
        }
        if (previewObserver())
            previewObserver()(preview);
    }
    m_lastPageCount = document->pageCount();
    m_lastDocument = std::move(document);
}

QString ReportControl::lastDump() const {
    return m_lastDocument ? m_lastDocument->dump() : QString();
}

} // namespace platform
