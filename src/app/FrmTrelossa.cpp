#include "FrmTrelossa.h"

#include "DatabaseStart.h"
#include "LeftJournal.h"
#include "ReceiptStart.h"
#include "StartWait.h"
#include "Startup.h"
#include "cards/Form18.h"
#include "cards/RicaricheSospese.h"
#include "common/DatabaseDamage.h"
#include "common/Helpers.h"
#include "common/ProgramContext.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "members/FinestreSoci.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Clock.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"
#include "readers/SceltaLettore.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace app {

namespace {

// From the removable-disk folder on, a step that fails is passed over and the start goes on.
template <class Step> void attempt(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

// A database file the start may open: one to be made, or one that passes the engine's check once the
// journal a write cut short left beside it is played back or refused. The operator is told about any
// other, and whether the start changed it, and once about a write undone. `madeWhenEmpty`: a file
// missing or empty is made (the playback of its making empties it). `changedCopy` receives the copy
// kept of a file the start changed, or nothing.
bool usableDatabase(const QString& path, DatabaseRole role, bool madeWhenEmpty,
                    QString* changedCopy = nullptr) {
    const auto toBeMade = [&] {
        const QFileInfo file(path);
        return madeWhenEmpty && (!file.exists() || (file.isFile() && file.size() == 0));
    };
    if (toBeMade())
        return true;
    // A journal is looked at, tried on a scratch copy checked page by page and played back, or another
    // desk's doing it waited for, under the wait window; the start's last look at the file comes
    // before the window goes, so that it stays up until the operator is told.
    std::optional<QString> problem;
    const JournalOutcome journal = settleInView(path, role, [&](const JournalOutcome& settled) {
        problem = settled.refusal;
        if (!problem && !toBeMade())
            problem = databaseProblem(path);
    });
    // A reports database made again was moved aside, not changed in place.
    const QString copy = journal.fileChanged && !journal.remade ? journal.copyPath : QString();
    if (changedCopy)
        *changedCopy = copy;
    if (problem) {
        platform::msgBox(unusableDatabaseMessage(path, *problem, copy), platform::Buttons::Ok,
                         platform::Icon::Critical);
        return false;
    }
    if (journal.remade)
        platform::msgBox(remadeReportsMessage(path, journal.remadeBecause, journal.copyPath, journal.notKept),
                         platform::Buttons::Ok, platform::Icon::Exclamation);
    else if (journal.playedBack)
        platform::msgBox(rolledBackMessage(path, journal.copyPath, role), platform::Buttons::Ok,
                         platform::Icon::Information);
    return true;
}

constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kGrey = 0xC0C0C0;
// The button bar, in twips.
constexpr int kButtonBarTop = 4080;
constexpr int kButtonBarHeight = 1410;

void setBackground(QWidget* w, QColor colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QPixmap twipsPixmap(int widthTwips, int heightTwips) {
    QPixmap pixmap(platform::twipsToPixels(widthTwips), platform::twipsToPixels(heightTwips));
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An image rather than a pixmap: the pictures with text are drawn away from the windows' thread.
QImage twipsImage(int widthTwips, int heightTwips) {
    QImage image(platform::twipsToPixels(widthTwips), platform::twipsToPixels(heightTwips),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The largest pixel size from `largest` down to 7 at which `text` fits `width` (7 when none does).
// Every size measured loads a font of its own, so the search starts where the first measure
// predicts (the width grows about in proportion to the size) rather than stepping down one by one.
int largestFittingSize(QFont font, const QString& text, qreal width, int largest) {
    const auto advance = [&](int size) {
        font.setPixelSize(size);
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    const qreal full = advance(largest);
    if (full <= width)
        return largest;
    int size = std::clamp(static_cast<int>(largest * width / full), 7, largest - 1);
    while (size > 7 && advance(size) > width)
        --size;
    while (size + 1 < largest && advance(size + 1) <= width)
        ++size;
    return size;
}

// The logo: a white plate with the centre's name and a running track.
QImage logoImage(int widthTwips, int heightTwips) {
    QImage image = twipsImage(widthTwips, heightTwips);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, image.width() - 1, image.height() - 1);
    p.setPen(QPen(QColor(0xFFD000), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 8, 8);
    p.setPen(QPen(QColor(0x0050C8), 3));
    p.setBrush(Qt::NoBrush);
    const qreal h = r.height();
    p.drawEllipse(QRectF(8, h * 0.22, h * 0.56 * 1.6, h * 0.56));
    const QRectF textArea = r.adjusted(h * 1.1, 0, -6, 0);
    const QString name = QStringLiteral("CENTRO SPORTIVO");
    QFont f = p.font();
    f.setBold(true);
    if (const int largest = static_cast<int>(h * 0.45); largest > 6)
        f.setPixelSize(largestFittingSize(f, name, textArea.width(), largest));
    p.setFont(f);
    p.setPen(QColor(0x0050C8));
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, name);
    return image;
}

// The splash picture: sky to sea, a sun and a swimmer's wave, with the program's name.
QImage splashImage(int widthTwips, int heightTwips) {
    QImage image = twipsImage(widthTwips, heightTwips);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = image.rect();
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(0x87CEFA));
    sky.setColorAt(1, QColor(0x1E64C8));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFD000));
    p.drawEllipse(QPointF(r.width() * 0.8, r.height() * 0.25), r.height() * 0.12, r.height() * 0.12);
    QPainterPath wave;
    wave.moveTo(0, r.height() * 0.7);
    for (int i = 0; i < 4; ++i) {
        const qreal x = r.width() * i / 4;
        wave.cubicTo(x + r.width() / 12, r.height() * 0.62, x + r.width() / 6, r.height() * 0.78,
                     x + r.width() / 4, r.height() * 0.7);
    }
    wave.lineTo(r.width(), r.height());
    wave.lineTo(0, r.height());
    wave.closeSubpath();
    p.setBrush(QColor(0x0A3C8C));
    p.drawPath(wave);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(static_cast<int>(r.height() * 0.11));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(0, r.height() * 0.35, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Gestione Centro Sportivo"));
    return image;
}

// An image read from memory, which has the image library load every format plugin it has to try
// it; once loaded, they stay loaded for every later image or icon.
void loadImageFormats() {
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImage(1, 1, QImage::Format_ARGB32).save(&out, "PNG");
    }
    QBuffer in(&png);
    QImageReader(&in).format();
}

QPixmap plainPixmap(int widthTwips, int heightTwips, QColor colour) {
    QPixmap pixmap = twipsPixmap(widthTwips, heightTwips);
    pixmap.fill(colour);
    return pixmap;
}

QLabel* picture(QWidget* parent, const char* name, int left, int top, int width, int height,
                const QPixmap& pixmap, bool visible) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(pixmap);
    label->setScaledContents(true);
    platform::placeTwips(label, left, top, width, height);
    label->setVisible(visible);
    return label;
}

QPushButton* command(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    platform::placeTwips(button, left, 120, 2040, 1215);
    return button;
}

platform::DataControl* dataControl(QObject* parent, const QString& name) {
    auto* control = new platform::DataControl(parent);
    control->setObjectName(name);
    return control;
}

} // namespace

FrmTrelossa::FrmTrelossa()
    : platform::Form(QString::fromLatin1(kName)),
      // The system's font list takes several milliseconds to read, and the first text drawn waits for
      // it; the two pictures with text take about as long again. Both are done on a thread of their own
      // while the load opens the databases, and the pictures taken over when the splash first moves.
      // So are the image format plugins, which the first icon (the card's menu bar) would otherwise
      // load on the windows' thread.
      m_preparation([this] {
          loadImageFormats();
          QFontDatabase::families();
          m_splashImage = splashImage(6000, 3810);
          m_logoImage = logoImage(2700, 570);
      }) {
    // Fixed border, title bar without system menu or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The client area goes down to the button bar's bottom edge, so the bar can be clicked.
    setFixedSize(platform::twipsToPixels(8370), platform::twipsToPixels(kButtonBarTop + kButtonBarHeight));
    setWindowTitle(QString::fromLatin1(kEditionTitle));
    buildControls();

    m_dataRicevute = dataControl(this, QStringLiteral("DataRicevute"));
    m_data2 = dataControl(this, QStringLiteral("Data2"));
    m_dataAnagrafica = dataControl(this, QStringLiteral("DataAnagrafica"));
    m_adoAbbonamentiUtenti = dataControl(this, QStringLiteral("AdoAbbonamentiUtenti"));
    m_adoIscrizioniAttivita = dataControl(this, QStringLiteral("AdoIscrizioniAttività"));
    m_adoTurni = dataControl(this, QStringLiteral("AdoTurni"));

    // Polling sets the interval of Timer2 at every load of the settings.
    QPointer<QTimer> timer2 = m_timer2;
    common::setPollingIntervalReceiver([timer2](int ms) {
        if (timer2)
            timer2->setInterval(ms);
    });
}

FrmTrelossa::~FrmTrelossa() {
    common::setPollingIntervalReceiver(nullptr);
    if (m_preparation.joinable())
        m_preparation.join();
}

void FrmTrelossa::setUnlockHandler(std::function<void(int)> handler) {
    common::programma().sbloccoLettore = std::move(handler);
}

void FrmTrelossa::setLineStateHandler(std::function<void()> handler) {
    common::programma().statoLinea = std::move(handler);
}

void FrmTrelossa::buildControls() {
    auto* frame1 = new QFrame(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFrameShape(QFrame::NoFrame);
    setBackground(frame1, QColor(kBlue));
    platform::placeTwips(frame1, 0, 0, 8370, 4095);

    m_picture4 =
        picture(frame1, "Picture4", -120, 1680, 8955, 1875, plainPixmap(8955, 1875, QColor(0x4080FF)), false);
    // The two pictures with text are drawn when the splash first moves (drawPictures()).
    m_picture3 = picture(frame1, "Picture3", 1200, 0, 6000, 3810, QPixmap(), false);
    auto* picture2 = new QFrame(frame1);
    picture2->setObjectName(QStringLiteral("Picture2"));
    platform::placeTwips(picture2, 120, 120, 7935, 3060);
    picture2->hide();
    picture(frame1, "Image5", 0, 4140, 8355, 45, plainPixmap(8355, 45, Qt::white), true);
    picture(frame1, "Image2", 0, 0, 1500, 1500, plainPixmap(1500, 1500, Qt::white), false);
    // The logo slides over the splash picture.
    m_picture1 = picture(frame1, "Picture1", 3840, 3360, 2700, 570, QPixmap(), true);
    m_picture1Left = 3840;
    m_picture4Left = -120;

    m_picture1Azzurra = picture(this, "Picture1Azzurra", 840, 3120, 1920, 795,
                                plainPixmap(1920, 795, QColor(0x87CEFA)), true);
    m_picture1AzzurraLeft = 840;

    // The button bar under the splash: clicked, or reached by the keyboard.
    auto* frame2 = new QFrame(this);
    m_frame2 = frame2;
    frame2->setObjectName(QStringLiteral("Frame2"));
    setBackground(frame2, QColor(kGrey));
    platform::placeTwips(frame2, 0, kButtonBarTop, 8355, kButtonBarHeight);
    m_command1 = command(frame2, "Command1", QStringLiteral("Gestione Soci"), 0);
    QFont bold = m_command1->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    m_command1->setFont(bold);
    auto* command3 = command(frame2, "Command3", QStringLiteral("   Passaggi"), 2140);
    auto* command4 = command(frame2, "Command4", QStringLiteral("Numero ID"), 4220);
    auto* command2 = command(frame2, "Command2", QStringLiteral("Uscita dal programma"), 6300);
    m_commands = {m_command1, command2, command3, command4};
    platform::connectGuarded(m_command1, &QPushButton::clicked, this, &FrmTrelossa::gestioneSoci);
    platform::connectGuarded(command3, &QPushButton::clicked, this, &FrmTrelossa::passaggi);
    platform::connectGuarded(command4, &QPushButton::clicked, this, &FrmTrelossa::numeroId);
    platform::connectGuarded(command2, &QPushButton::clicked, this,
                             [] { platform::Forms::unload(QString::fromLatin1(kName)); });

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setTimerType(Qt::PreciseTimer);
    m_timer1->setInterval(kSplashStepMs);
    platform::connectGuarded(m_timer1, &QTimer::timeout, this, &FrmTrelossa::splashTick);

    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(100);
    connect(m_timer2, &QTimer::timeout, m_timer2, &QTimer::stop);
    m_timer2->start();

    // A menu entry nothing shows; it only flips a flag nobody reads.
    m_mnuDebug = new QAction(QStringLiteral("DebugOff"), this);
    m_mnuDebug->setObjectName(QStringLiteral("MnuDEbug"));
    m_mnuDebug->setVisible(false);
    addAction(m_mnuDebug);
    platform::connectGuarded(m_mnuDebug, &QAction::triggered, this, [this] {
        m_debug = !m_debug;
        m_mnuDebug->setText(m_debug ? QStringLiteral("DebugOn") : QStringLiteral("DebugOff"));
    });
}

void FrmTrelossa::onLoad() {
    startSequence();
}

void FrmTrelossa::drawPictures() {
    if (m_picturesDrawn)
        return;
    m_picturesDrawn = true;
    if (m_preparation.joinable())
        m_preparation.join();
    m_picture3->setPixmap(QPixmap::fromImage(std::move(m_splashImage)));
    m_picture1->setPixmap(QPixmap::fromImage(std::move(m_logoImage)));
}

void FrmTrelossa::startSequence() {
    auto& settings = common::ImpostazioniProgramma;

    // A second copy ends before it reads or opens anything.
    QString unlockable;
    const platform::SingleStartLock::Result singleStart = acquireSingleStart(&unlockable);
    switch (singleStart) {
    case platform::SingleStartLock::Result::Acquired:
        break;
    case platform::SingleStartLock::Result::HeldByAnother:
        m_refused = true;
        platform::msgBox(QStringLiteral("PROGRAMMA GIA' ATTIVO"), platform::Buttons::Ok);
        endProgram(0);
        return;
    case platform::SingleStartLock::Result::NameTaken:
        m_refused = true;
        platform::msgBox(lockNameTakenMessage(singleStartLockPath()), platform::Buttons::Ok,
                         platform::Icon::Critical);
        endProgram(0);
        return;
    case platform::SingleStartLock::Result::CannotWrite:
    case platform::SingleStartLock::Result::Refused:
        m_refused = true;
        platform::msgBox(singleStartLockMessage(singleStartLockPath(), singleStart, unlockable),
                         platform::Buttons::Ok, platform::Icon::Critical);
        endProgram(0);
        return;
    }

    common::VersioneSistema = platform::systemVersion();

    common::BeepAttivo = true;
    common::SuonoAttivo = false;
    settings.UsaDiscoMobile = false;
    settings.OnLine = true;
    settings.DiscoMobilePresente = false;
    setWindowTitle(QString::fromLatin1(kEditionTitle));
    settings.CartellaDiscoMobile.clear();

    // The removable-disk folder is remembered only; no copy of the database there is ever used, so
    // nothing is probed.
    attempt([&] {
        QFile file(QDir(platform::programFolder()).filePath(QStringLiteral("Windows/percorso.txt")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        const QString content = QString::fromLocal8Bit(file.readAll());
        QString item = content.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (item.startsWith(QLatin1Char('"'))) {
            const qsizetype close = item.indexOf(QLatin1Char('"'), 1);
            item = close < 0 ? item.mid(1) : item.mid(1, close - 1);
        } else {
            item = item.section(QLatin1Char(','), 0, 0).trimmed();
        }
        settings.CartellaDiscoMobile = item;
    });

    placePictures();

    attempt([] { common::LeggiPercorsiDB(); });

    // The main database is never made or changed behind the operator's back: a file gone missing is
    // asked about, and a file that cannot be used is reported and left as it is.
    const auto plan =
        missingMainDatabase(settings.PercorsoDBPrincipale, QFileInfo::exists(common::settingsFilePath()));
    if (plan == MissingDatabase::Ask &&
        platform::msgBox(missingDatabaseQuestion(settings.PercorsoDBPrincipale), platform::Buttons::YesNo,
                         platform::Icon::Question) != platform::Answer::Yes) {
        m_refused = true;
        endProgram(0);
        return;
    }
    // What makings and settlings that ended before they were done left beside the register goes at
    // every start, whether it finds the register or makes it.
    attempt([&] { sweepBeside(settings.PercorsoDBPrincipale, DatabaseRole::Main); });
    bool mainOpen = false;
    bool mainMade = plan != MissingDatabase::None;
    bool mainFailed = false;
    QString mainCopy; // the copy of the main database kept when the start changed it
    if (mainMade) {
        // Made whole beside its place, with the receipt row from the settings (loaded only later), and
        // then opened as any other: a start cut short leaves no half-made database behind.
        attempt([&] {
            try {
                const QVariantMap row = newDatabaseReceiptRow(common::readReceiptStartSetting(),
                                                              platform::clock().today().year());
                if (createMainDatabase(settings.PercorsoDBPrincipale, common::mainMigrations(), row) ==
                    Creation::FoundThere)
                    mainMade = false;
            } catch (const platform::DatabaseError& e) {
                mainFailed = true;
                platform::msgBox(unmadeDatabaseMessage(e), platform::Buttons::Ok, platform::Icon::Critical);
            }
        });
    }
    if (!mainFailed &&
        (mainMade || usableDatabase(settings.PercorsoDBPrincipale, DatabaseRole::Main, false, &mainCopy))) {
        attempt([&] {
            try {
                platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                       settings.PercorsoDBPrincipale, common::mainMigrations());
                mainOpen = true;
            } catch (const platform::DatabaseError& e) {
                platform::msgBox(
                    unusableDatabaseMessage(settings.PercorsoDBPrincipale, openingFailureReason(e), mainCopy),
                    platform::Buttons::Ok, platform::Icon::Critical);
            }
        });
    }
    // Each control on its own: a table that cannot be opened must not leave the others unbound
    // (the receipts need Varie even when Transiti is unusable).
    if (mainOpen) {
        const struct {
            platform::DataControl* control;
            QString table;
            bool open;
        } bindings[] = {
            {m_data2, QStringLiteral("Transiti"), true},
            {m_dataAnagrafica, QStringLiteral("Anagrafica"), false},
            {m_dataRicevute, QStringLiteral("Varie"), true},
        };
        for (const auto& b : bindings) {
            attempt([&] {
                b.control->setConnection(QString::fromLatin1(common::kMainConnection));
                b.control->setRecordSource(b.table);
                if (b.open)
                    b.control->refresh();
            });
        }
    }
    // The reports database only holds work tables: made when missing or empty, reported when unusable.
    attempt([&] { sweepBeside(settings.PercorsoDBReport, DatabaseRole::Reports); });
    bool reportsOpen = false;
    if (usableDatabase(settings.PercorsoDBReport, DatabaseRole::Reports, true)) {
        attempt([&] {
            platform::openDatabase(QString::fromLatin1(common::kReportsConnection), settings.PercorsoDBReport,
                                   common::reportsMigrations(), platform::Spill::WorkTables);
            reportsOpen = true;
        });
    }
    // Whatever asks a database the start went on without is told which file is not open.
    if (!mainOpen)
        platform::addUnopenedDatabase(QString::fromLatin1(common::kMainConnection),
                                      settings.PercorsoDBPrincipale);
    if (!reportsOpen)
        platform::addUnopenedDatabase(QString::fromLatin1(common::kReportsConnection),
                                      settings.PercorsoDBReport);

    const struct {
        platform::DataControl* control;
        QString query;
    } queries[] = {
        {m_adoAbbonamentiUtenti, QStringLiteral("select * from Abbonamenticlienti  order by codicecliente")},
        {m_adoIscrizioniAttivita, QStringLiteral("select * from IscrizioniAttività  ")},
        {m_adoTurni, QStringLiteral("select * from Turni  ")},
    };
    // Bound here, read by the admission checks when they refresh them: reading every subscription
    // at start would only slow the start down.
    for (const auto& q : queries) {
        q.control->setRecordSource(q.query);
        q.control->setConnection(QString::fromLatin1(common::kMainConnection));
    }

    setWindowTitle(QString::fromLatin1(kEditionTitle) + QStringLiteral(" Versione ") + programVersion());

    attempt([] { common::CaricaImpostazioni(); });

    attempt([&] { m_dataRicevute->edit(); });

    const auto header = receiptHeaderLines(
        QDir(platform::programFolder()).filePath(QString::fromLatin1(kReceiptHeaderFileName)));
    for (int i = 0; i < 4; ++i)
        attempt([&] { m_dataRicevute->setValue(QStringLiteral("riga%1IntRicevuta").arg(i + 1), header[i]); });

    // The receipt numbering is the register's: with none open there is nothing to reconcile.
    if (mainOpen)
        reconcileNumbering();

    attempt([&] { m_dataRicevute->update(); });
    attempt([] { cards::avvisaRicaricheSospese(platform::dialogs(), common::mainDatabase(false)); });

    m_picture3->move(
        platform::twipsToPixels((widthTwips() - platform::pixelsToTwips(m_picture3->width())) / 2),
        m_picture3->y());
    // Centred before it is first shown, so that it opens where it stays instead of being moved there
    // once on screen (the activation centres it again, as at every activation).
    common::CentraForm(*this);

    // The member register opens once the window has finished loading.
    platform::singleShotGuarded(0, this, [this] { attempt([this] { m_dataAnagrafica->refresh(); }); });

    // Every page of the register read in the background, once the start is over.
    if (mainOpen)
        startIntegrityCheck(settings.PercorsoDBPrincipale);
}

void FrmTrelossa::startIntegrityCheck(const QString& databasePath) {
    delete m_integrityCheck;
    m_integrityCheck = new platform::IntegrityCheck(databasePath, this);
    connect(m_integrityCheck, &platform::IntegrityCheck::damaged, this,
            [](const QString& path, const QString& reason) {
                common::reportDamagedDatabase(platform::dialogs(), path, reason);
            });
    platform::singleShotGuarded(kIntegrityCheckDelayMs, m_integrityCheck, &platform::IntegrityCheck::start);
}

void FrmTrelossa::reconcileNumbering() {
    auto& settings = common::ImpostazioniProgramma;
    const int N = settings.InizioRicevute;
    std::optional<int> S;
    QString U;
    if (m_dataRicevute->hasCurrent()) {
        attempt([&] {
            S = m_dataRicevute->value(QStringLiteral("InizioRicevute")).toInt();
            U = m_dataRicevute->value(QStringLiteral("ultimaricevuta")).toString();
        });
    }
    const int year = platform::clock().today().year();
    const auto question = numberingQuestion(N, S, U, year);
    if (!question)
        return;
    if (platform::msgBox(*question, platform::Buttons::YesNo) == platform::Answer::Yes) {
        attempt([&] {
            m_dataRicevute->setValue(QStringLiteral("InizioRicevute"), N);
            m_dataRicevute->setValue(QStringLiteral("ultimaricevuta"), restartedLastReceipt(N, year));
        });
    } else if (S) {
        // Until the program ends; the settings file keeps its value and asks again next time.
        settings.InizioRicevute = static_cast<qint16>(*S);
    }
}

void FrmTrelossa::placePictures() {
    // The logo starts beyond the window's right edge.
    m_picture1Left = 8500;
    m_picture1AzzurraLeft = 8500;
    m_picture4Left = 7500;
    m_picture1->move(platform::twipsToPixels(m_picture1Left), m_picture1->y());
    m_picture1Azzurra->move(platform::twipsToPixels(m_picture1AzzurraLeft), m_picture1Azzurra->y());
    m_picture4->move(platform::twipsToPixels(m_picture4Left), m_picture4->y());
}

void FrmTrelossa::onActivate() {
    m_timer1->start();
    m_timer2->start();
    common::CentraForm(*this);
}

void FrmTrelossa::splashTick() {
    // Neither picture shows before the splash moves: the logo starts beyond the right edge and the
    // splash picture is hidden. The window's first paint does without them.
    drawPictures();
    if (m_picture1Left > 550) {
        m_picture1Left -= 70;
        m_picture4Left -= 20;
        m_picture1->move(platform::twipsToPixels(m_picture1Left), m_picture1->y());
        m_picture4->move(platform::twipsToPixels(m_picture4Left), m_picture4->y());
        return;
    }
    // Hidden behind the card or the console, the window has nothing left to show; whatever shows it
    // again activates it, which starts the splash again.
    if (!isVisible()) {
        m_timer1->stop();
        return;
    }
    // A box the operator is answering (the unlock key, "Numero ID"), or the site dialog opened from
    // the bar (the bar is disabled while it is open), keeps the window where it is: the card opens at
    // the first tick after it has closed.
    if (platform::boxOpen() || !m_command1->isEnabled())
        return;
    // The window's last second is under way already (the window was activated again meanwhile).
    if (m_lastSecond)
        return;
    m_timer1->stop();
    // The card's "Esci" shows the window for its last second and ends the program: the card, gone,
    // is never opened again.
    if (m_cardShown && !platform::Forms::isLoaded(QLatin1String(members::kNomeScheda)))
        return;
    m_picture3->show();
    // The bar takes the operator's clicks during the last second: the tick returns to the event loop
    // and the second ends from a timer.
    m_lastSecond = true;
    platform::clock().after(1000, this, [this] { lastSecondOver(); });
}

void FrmTrelossa::lastSecondOver() {
    m_lastSecond = false;
    // After "Uscita dal programma" the window is unloaded and the program ends: nothing more is pressed.
    if (platform::Forms::find(QLatin1String(kName)) != this)
        return;
    // After "   Passaggi" or "Numero ID", the ticks wait as above.
    if (!m_command1->isEnabled()) {
        m_timer1->start();
        return;
    }
    m_command1->click();
}

void FrmTrelossa::gestioneSoci() {
    setEnabled(false);
    hide();
    const QString name = QLatin1String(members::kNomeScheda);
    const bool loadedBefore = platform::Forms::isLoaded(name);
    const bool shown = platform::Forms::show(name) != nullptr;
    m_cardShown = m_cardShown || shown;
    colourLineOnce();
    // A card loaded by this show has just read the register.
    members::SchedaSoci* card = members::schedaCorrente();
    if (!shown || !card || !loadedBefore)
        return;
    attempt([card] { card->DataAnagrafica().refresh(); });
}

void FrmTrelossa::colourLineOnce() {
    if (m_lineColoured)
        return;
    m_lineColoured = true;
    // The line indicator lives on the console, which its colouring loads hidden: nothing of it shows
    // until the operator opens it, so it waits until the card is on screen.
    platform::singleShotGuarded(0, this, [] {
        attempt([] {
            if (const auto& statoLinea = common::programma().statoLinea)
                statoLinea();
        });
    });
}

void FrmTrelossa::passaggi() {
    // The console comes with the readers; until it is registered the button does nothing.
    if (!platform::Forms::load(QStringLiteral("Form3")))
        return;
    setEnabled(false);
    hide();
    platform::Forms::show(QStringLiteral("Form3"));
}

void FrmTrelossa::abilitaComandi(bool abilitati) {
    for (QPushButton* b : m_commands)
        b->setEnabled(abilitati);
}

void FrmTrelossa::togliCornicePulsanti() {
    if (m_cornicePulsantiTolta)
        return;
    m_cornicePulsantiTolta = true;
    setFixedHeight(std::max(0, height() - m_frame2->height()));
}

void FrmTrelossa::numeroId() {
    cards::ApriNumeroID();
}

void FrmTrelossa::unlockKey() {
    const auto reader = readers::lettoreDaSbloccare(common::ImpostazioniProgramma.NumeroLettori);
    if (!reader)
        return;
    if (const auto& sblocco = common::programma().sbloccoLettore)
        sblocco(*reader);
}

// None of the window's controls takes a letter, so every key typed while the window is active ends
// up here. The key is not consumed.
void FrmTrelossa::keyPressEvent(QKeyEvent* event) {
    platform::guarded(this, [&] {
        if (event->text() == QLatin1String("A") || event->text() == QLatin1String("a"))
            unlockKey();
    });
    platform::Form::keyPressEvent(event);
}

void FrmTrelossa::onUnload() {
    // A refused second copy ended before it read anything: it must not touch the first copy's
    // settings file.
    if (m_refused)
        return;
    const auto& settings = common::ImpostazioniProgramma;
    if (!settings.DiscoMobilePresente)
        common::writeOnLineSetting(settings.OnLine);
    endProgram(0);
}

} // namespace app
