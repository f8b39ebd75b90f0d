/*
 * The activity board window. It lays its widgets out in twips, builds its menu tree from a table,
 * and shows one of two views: the shifts of one activity, or the state of the resources of one
 * group. Two lists choose the activity or the group, and mouse clicks on the grid open shift
 * details or pop-up menus. Every user action goes through esegui, which catches a failure and then
 * either leaves the board as it was or hides and unloads it. The drawing itself is done by free
 * functions over a Griglia surface, which GrigliaTabella wraps around the QTableWidget.
 * registraTabellone registers the form and the member card's commands, which set the shared
 * planning state before the board opens.
 */
#include "FrmAttivita.h"

#include "CaricaPianificazione.h"
#include "FinestreComuni.h"
#include "common/MemberState.h"
#include "common/PorteScheda.h"
#include "common/Schema.h"
#include "members/SchedaSoci.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace activities {

namespace {

// The program's main database connection, looked up by its name each time.
QSqlDatabase principale() {
    return QSqlDatabase::database(QLatin1String(common::kMainConnection));
}

// Packs a colour with red in the low byte and blue in the high one: (255,0,0) gives 255 and
// (0,0,255) gives 16711680. sfondo uses this to report a cell's background as the same kind of
// value coloraSfondo receives.
qint32 valoreColore(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A list whose click runs also when the operator chooses the entry already chosen, as a code change of
// the entry does.
class Elenco : public QComboBox {
public:
    // The click is stored and run by both connections below; which of the two runs it depends on
    // m_cambiato.
    Elenco(QWidget* padre, std::function<void()> click) : QComboBox(padre), m_click(std::move(click)) {
        // A choice that changes the entry signals the change and then the choice, one after the other;
        // the flag lasts until the events are next processed once the change's click is over (a box it
        // shows runs events of its own), so only a choice without change clicks.
        platform::connectGuarded(this, &QComboBox::currentIndexChanged, this, [this](int i) {
            m_cambiato = true;
            // An index of -1, as after the list is emptied with signals on, sets the flag but runs
            // no click.
            if (i >= 0)
                m_click();
            // The reset waits for a zero-delay timer, so the activated signal that follows the
            // change in the same event still finds the flag set.
            platform::singleShotGuarded(0, this, [this] { m_cambiato = false; });
        });
        // activated comes for every choice the operator makes, changed or not, so it clicks only
        // when no change has just clicked.
        platform::connectGuarded(this, &QComboBox::activated, this, [this] {
            if (!m_cambiato)
                m_click();
        });
    }

private:
    // Run once per choice, by whichever of the two signals gets there first.
    std::function<void()> m_click;
    // True from an index change until the next pass of the event loop.
    bool m_cambiato = false;
};

// The board's menu bar on as many rows as its headings need: a heading that a single bar has no room
// for would go behind the bar's "»" button, out of sight. The first row is the menu bar the menus are
// built on; every heading keeps its place in the order, and the rows are laid out again when the
// window's width or the headings shown change.
class RigheMenu : public QWidget {
public:
    // The first bar is reparented into this widget's own column with no margins or spacing, so
    // later rows stack flush under it.
    RigheMenu(QWidget* padre, QMenuBar* prima) : QWidget(padre), m_righe{prima} {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        prima->setParent(this);
        l->addWidget(prima);
    }
    // Takes the headings as the first row holds them now, in their order.
    void prendiVoci() {
        // A snapshot: it must be taken after the menus are built on the first row, as the
        // constructor does, because headings added later are never laid out. Showing or hiding any
        // heading relays the rows out.
        m_voci = m_righe.front()->actions();
        for (QAction* a : std::as_const(m_voci))
            platform::connectGuarded(a, &QAction::visibleChanged, this, &RigheMenu::disponi);
        disponi();
    }

protected:
    // The rows depend on the width, so every resize lays them out again.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        platform::guarded(this, [this] { disponi(); });
    }

private:
    // Rows are made on demand up to row n and are never destroyed, only hidden. Each new row
    // copies the first row's style and font and takes its name plus a number: with one row, the
    // second becomes "MenuBar2".
    QMenuBar* riga(size_t n) {
        while (m_righe.size() <= n) {
            QMenuBar* prima = m_righe.front();
            auto* b = new QMenuBar(this);
            b->setObjectName(prima->objectName() + QString::number(m_righe.size() + 1));
            b->setStyleSheet(prima->styleSheet());
            b->setFont(prima->font());
            layout()->addWidget(b);
            m_righe.push_back(b);
        }
        return m_righe[n];
    }
    void disponi() {
        // Nothing is done before prendiVoci. The flag stops a nested layout while rows are being
        // emptied and refilled.
        if (m_disponendo || m_voci.isEmpty())
            return;
        m_disponendo = true;
        const int larghezza = width();
        // Every row is emptied first, so each heading ends up on exactly one bar.
        for (QMenuBar* b : m_righe)
            for (QAction* a : b->actions())
                b->removeAction(a);
        size_t n = 0;
        int inRiga = 0;
        for (QAction* a : std::as_const(m_voci)) {
            if (!a->isVisible()) {
                // Hidden headings stay on the first row so that they still belong to a bar;
                // showing one fires visibleChanged and a new layout.
                m_righe.front()->addAction(a); // takes no room
                continue;
            }
            // A heading is added first and its row measured afterwards. If the row then outgrows
            // the width and already held another heading, the new one moves to the next row. A
            // heading wider than the window stays alone on its own row. Example: width 300, two
            // headings with a hint of 280, a third making it 340: the third starts row n+1.
            riga(n)->addAction(a);
            if (inRiga > 0 && riga(n)->sizeHint().width() > larghezza) {
                riga(n)->removeAction(a);
                riga(++n)->addAction(a);
                inRiga = 0;
            }
            ++inRiga;
        }
        // Row 0 is always shown; rows after the last used one are hidden, not removed.
        for (size_t r = 1; r < m_righe.size(); ++r)
            m_righe[r]->setVisible(r <= n);
        m_disponendo = false;
        // The height of the menu area may have changed, so the layout is told to ask again.
        updateGeometry();
    }

    std::vector<QMenuBar*> m_righe;
    QList<QAction*> m_voci;
    bool m_disponendo = false;
};

// A borderless frame, named so that it can be found by its control name.
QFrame* cornice(QWidget* padre, const char* nome) {
    auto* f = new QFrame(padre);
    f->setObjectName(QString::fromUtf8(nome));
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// The menu tree: control name, parent (nullptr: the menu bar; "" a pop-up of its own), caption as
// stored, opens items, visible at design.
struct VoceMenu {
    const char* nome;
    const char* padre;
    const char* didascalia;
    bool apreVoci = false;
    bool visibile = true;
};
// creaMenu looks parents up with map::at, so each menu must come before its children; a child
// listed before its parent throws std::out_of_range. The two entries with an empty parent are the
// pop-ups, whose names creaMenu looks up again to keep them.
const VoceMenu kMenu[] = {
    {"mnuPopUPmenu1", "", "PopoUpMenu1", true, false},
    {"mnuNomiIscritti", "mnuPopUPmenu1", "Nominativi Iscritti", true},
    {"mnuIscrittiAttività", "mnuNomiIscritti", "Iscritti Attività"},
    {"mnuIscrittiTurno", "mnuNomiIscritti", "Iscritti Turno"},
    {"mnuIscrivicancella", "mnuPopUPmenu1", "Iscrivi\\Cancella ", true},
    {"mnuIscrivi", "mnuIscrivicancella", "Iscrivi"},
    {"mnuCancellaDaTurno", "mnuIscrivicancella", "Cancella"},
    {"mnucreaturnopopup", "mnuPopUPmenu1", "Crea Turno"},
    {"mnuEliminaTurno", "mnuPopUPmenu1", "Elimina Turno"},
    {"mnuModificaTurno", "mnuPopUPmenu1", "ModificaTurno"},
    {"mnupopupmenù2", "", "PopupMenu2", true, false},
    {"mnucreaturnopopup2", "mnupopupmenù2", "Crea Turno"},
    {"mnuiscrizioniturni", nullptr, "Iscrizioni Turni", true},
    {"mnuiscrizioniturniattività", "mnuiscrizioniturni", "Per Attività"},
    {"mnuiscrizioniturniattivitàcorrente", "mnuiscrizioniturni", "Solo Attività Corrente"},
    {"mnuiscrizioniturniutentiglobale", "mnuiscrizioniturni", "Per Utente"},
    {"mnuiscrizioniturniutentecorrente", "mnuiscrizioniturni", "Solo Utente Corrente"},
    {"mnudeliscrcurruser", nullptr, "Cancella Iscrizioni Utente Corrente"},
    {"mnuCancellaAttività", nullptr, "Cancella Attività"},
    {"mnuCambiaNomeAttività", nullptr, "Cambia Nome Attività"},
    {"mnucreaturno", nullptr, "CreaTurno"},
    {"mnuStatoRisorse", nullptr, "StatoRisorse"},
    {"mnuStatoAttività", nullptr, "StatoAttività", false, false},
    {"mnucopy2Pianificazionefutura", nullptr, "Copia su Pianificazione Futura", true},
    {"mnucopy2FuturoSoloAttivitàCorrente", "mnucopy2Pianificazionefutura", "Attività Corrente"},
    {"mnucopy2FuturaTutteAttività", "mnucopy2Pianificazionefutura", "Tutte le attività"},
    {"mnuCopyFromPianificazioneFutura", nullptr, "Attiva  Pianificazione Futura", true},
    {"CopyFromFuturaAttivitàCorrente", "mnuCopyFromPianificazioneFutura", "AttivitàCorrente"},
    {"mnucopyfromFuturaTutteAttività", "mnuCopyFromPianificazioneFutura", "Tutte le attività"},
    {"mnuConfermaIscrizioni", nullptr, "Conferma Iscrizioni", true},
    {"mnuConfermaIscrizionSocio", "mnuConfermaIscrizioni", "Iscrizioni Socio Corrente"},
    {"mnuConfermaIscrizioniAttività", "mnuConfermaIscrizioni", "Iscrizioni Attività Corrente"},
    {"mnuEliminanonconfermate", nullptr, "Elimina Iscrizionii Non Confermate", true},
    {"mnuEliminanonconfermateattività", "mnuEliminanonconfermate", "Solo Attività Corrente"},
    {"mnueliminatuttenonconfermate", "mnuEliminanonconfermate", "Tutte le Attività"},
};

// The member's surname and name as the card shows them; empty when the card is not loaded.
QString cognomeScheda() {
    // Through the card's window fields, not the member record, so it shows what the operator sees.
    members::SchedaSoci* scheda = members::schedaCorrente();
    return scheda ? scheda->finestra().testoCognome() : QString();
}

QString nomeScheda() {
    members::SchedaSoci* scheda = members::schedaCorrente();
    return scheda ? scheda->finestra().testoNome() : QString();
}

} // namespace

// The board's grid as the drawing sees it: cells made on first use, centred at the top.
class GrigliaTabella : public Griglia {
public:
    // The table is not owned; it belongs to the form's widget tree.
    explicit GrigliaTabella(QTableWidget* t) : m_t(t) {}
    // Spans are cleared with the items, so merged cells of an earlier layout do not survive into
    // the new size.
    void dimensiona(int righe, int colonne) override {
        m_t->clear();
        m_t->clearSpans();
        m_t->setRowCount(righe);
        m_t->setColumnCount(colonne);
    }
    int righe() const override { return m_t->rowCount(); }
    int colonne() const override { return m_t->columnCount(); }
    // Removes the cells; the next write makes fresh ones through cella, with default background
    // and alignment.
    void pulisci() override { m_t->clearContents(); }
    // Writes outside the grid are ignored.
    void scriviTesto(int riga, int colonna, const QString& testo) override {
        if (QTableWidgetItem* i = cella(riga, colonna))
            i->setText(testo);
    }
    // Reading never creates a cell; a cell never written reads as an empty string.
    QString testo(int riga, int colonna) const override {
        const QTableWidgetItem* i = m_t->item(riga, colonna);
        return i ? i->text() : QString();
    }
    void unisci(int riga, int colonna, int righe, int colonne) override {
        m_t->setSpan(riga, colonna, righe, colonne);
    }
    // kNessunColore puts back the default brush; any other value goes through coloreTavolozza.
    void coloraSfondo(int riga, int colonna, qint32 c) override {
        if (QTableWidgetItem* i = cella(riga, colonna))
            i->setBackground(c == kNessunColore ? QBrush() : QBrush(coloreTavolozza(c)));
    }
    // A missing cell and a cell with no brush both read as kNessunColore.
    qint32 sfondo(int riga, int colonna) const override {
        const QTableWidgetItem* i = m_t->item(riga, colonna);
        if (!i || i->background().style() == Qt::NoBrush)
            return kNessunColore;
        return valoreColore(i->background().color());
    }

private:
    // Returns nullptr outside the grid. A new cell is centred at the top and only enabled, so it
    // cannot be selected or edited.
    QTableWidgetItem* cella(int riga, int colonna) {
        if (riga < 0 || riga >= m_t->rowCount() || colonna < 0 || colonna >= m_t->columnCount())
            return nullptr;
        QTableWidgetItem* i = m_t->item(riga, colonna);
        if (!i) {
            i = new QTableWidgetItem;
            i->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            i->setFlags(Qt::ItemIsEnabled);
            m_t->setItem(riga, colonna, i);
        }
        return i;
    }
    QTableWidget* m_t;
};

// The menu rows become the layout's menu bar, and the area below takes all the remaining height
// (stretch 1). The children of the area are placed at fixed twip positions.
FrmAttivita::FrmAttivita() : platform::Form(QString::fromUtf8(kName)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("MenuBar"));
    // Narrower entries, so that the menu bar of either view fits the window's width.
    barra->setStyleSheet(QStringLiteral("QMenuBar { spacing: 0px; } QMenuBar::item { padding: 2px 3px; }"));
    QFont piccolo = barra->font();
    // Font at 90% of the bar's default size.
    piccolo.setPointSizeF(piccolo.pointSizeF() * 0.9);
    barra->setFont(piccolo);
    // The rows take the bar before any menu exists; prendiVoci is called only after creaMenu.
    auto* righe = new RigheMenu(this, barra);
    layout->setMenuBar(righe);
    auto* area = new QWidget(this);
    layout->addWidget(area, 1);

    m_cornice = cornice(area, "FrameTabellone");
    platform::placeTwips(m_cornice, 0, 0, 10455, 6735);

    m_frameAttivita = cornice(m_cornice, "FrameCmbAttività");
    platform::placeTwips(m_frameAttivita, 120, 0, 7935, 375);
    auto* label1 = new QLabel(QString::fromUtf8("Attività"), m_frameAttivita);
    label1->setObjectName(QStringLiteral("Label1"));
    platform::placeTwips(label1, 120, 0, 735, 255);
    // A choice in the list runs the activity click through esegui, and a failure keeps the board
    // as it was.
    m_cmbAttivita = new Elenco(m_frameAttivita, [this] {
        esegui(
            QString::fromUtf8("la presentazione dei turni dell'attività"), [this] { CmbAttività_Click(); },
            SeFallisce::LasciaComEra);
    });
    m_cmbAttivita->setObjectName(QString::fromUtf8("CmbAttività"));
    platform::placeTwips(m_cmbAttivita, 1080, 0, 3255, 315);
    auto* label3 = new QLabel(QStringLiteral("Risorsa"), m_frameAttivita);
    label3->setObjectName(QStringLiteral("Label3"));
    platform::placeTwips(label3, 4440, 0, 1215, 255);
    // Shows the placeholder until an activity is chosen, when CmbAttività_Click writes the group's
    // name.
    m_txtRisorsa = new QLineEdit(QStringLiteral("Text1"), m_frameAttivita);
    m_txtRisorsa->setObjectName(QStringLiteral("TxtRisorsa"));
    platform::placeTwips(m_txtRisorsa, 5760, 0, 2055, 405);

    m_frameRisorse = cornice(m_cornice, "FrameCmbRisorse");
    platform::placeTwips(m_frameRisorse, 6240, 0, 4335, 375);
    // Shown only in the resources view, in place of the activity frame.
    m_frameRisorse->hide();
    auto* label2 = new QLabel(QStringLiteral("Risorsa"), m_frameRisorse);
    label2->setObjectName(QStringLiteral("Label2"));
    platform::placeTwips(label2, 120, 0, 735, 255);
    m_cmbGruppi = new Elenco(m_frameRisorse, [this] {
        esegui(
            QStringLiteral("la presentazione dello stato delle risorse"),
            [this] { CmbGruppoRisorse_Click(); }, SeFallisce::LasciaComEra);
    });
    m_cmbGruppi->setObjectName(QStringLiteral("CmbGruppoRisorse"));
    platform::placeTwips(m_cmbGruppi, 1080, 0, 3255, 315);

    // Two rows until the first dimensiona gives the grid its real size.
    m_griglia = new QTableWidget(2, kColonneGrigliaTurni, m_cornice);
    m_griglia->setObjectName(QStringLiteral("FlGrTabellone"));
    platform::placeTwips(m_griglia, 0, 360, 9855, 4335);
    // Row 0 and column 0 are the grid's fixed cells: the day titles and the times.
    m_griglia->horizontalHeader()->hide();
    m_griglia->verticalHeader()->hide();
    m_griglia->horizontalHeader()->setMinimumSectionSize(1);
    m_griglia->verticalHeader()->setMinimumSectionSize(1);
    // The grid is display only: no editing, no selection highlight, no grid lines.
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->setSelectionMode(QAbstractItemView::NoSelection);
    m_griglia->setShowGrid(false);
    m_griglia->setColumnWidth(0, platform::twipsToPixels(1005));
    m_griglia->setRowHeight(0, platform::twipsToPixels(300));
    QFont minuto = m_griglia->font();
    minuto.setPointSizeF(minuto.pointSizeF() * 0.85);
    m_griglia->setFont(minuto);
    // Presses and releases on the cells reach eventFilter before the table sees them.
    m_griglia->viewport()->installEventFilter(this);
    // The drawing functions write to the grid only through this surface.
    m_superficie = std::make_unique<GrigliaTabella>(m_griglia);

    m_dati = new QTextEdit(m_cornice);
    m_dati->setObjectName(QStringLiteral("RTBDati"));
    m_dati->setReadOnly(true);
    // Tab stops every 1000 twips, turned into pixels.
    m_dati->setTabStopDistance(1000.0 / platform::kTwipsPerPixel);
    m_dati->setPlainText(QStringLiteral("RichTextBox1"));
    platform::placeTwips(m_dati, 7560, 4920, 2655, 2250);
    // Hidden until mostraDati fills it and places it next to a cell.
    m_dati->hide();

    auto* frame1 = new QFrame(area);
    frame1->setObjectName(QStringLiteral("Frame1"));
    platform::placeTwips(frame1, 6120, 7920, 2895, 1935);
    // Frame1 is hidden; the buttons connected below stay inside it.
    frame1->hide();
    auto* imposta = new QPushButton(QStringLiteral("ImpostaTabellone"), frame1);
    imposta->setObjectName(QStringLiteral("CmdImpostaTabellone"));
    platform::placeTwips(imposta, 600, 1200, 2175, 375);
    platform::connectGuarded(imposta, &QPushButton::clicked, this, [this] {
        esegui(
            QStringLiteral("il disegno del tabellone"), [this] { ImpostaTabelloneTurni(); },
            SeFallisce::LasciaComEra);
    });
    auto* presenta = new QPushButton(QStringLiteral("PresentaTurni"), frame1);
    presenta->setObjectName(QStringLiteral("CmdPresentaTurni"));
    platform::placeTwips(presenta, 600, 600, 2175, 375);
    platform::connectGuarded(presenta, &QPushButton::clicked, this, [this] {
        // The enrolments are read before the board is cleared.
        esegui(
            QStringLiteral("il disegno dei turni"), [this] { CmdPresentaTurni_Click(); },
            SeFallisce::LasciaComEra);
    });

    // Takes the focus before a view switch (eseguiVoce), so that focus does not sit in a list
    // being refilled.
    m_picture1 = new QWidget(area);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFocusPolicy(Qt::StrongFocus);
    platform::placeTwips(m_picture1, 10560, 7560, 375, 375);

    const auto dati = [this](const char* nome) {
        auto* d = new platform::DataControl(this);
        d->setObjectName(QString::fromUtf8(nome));
        return d;
    };
    // The board's data controls; puntaDatiTabellone points them at their sources after each load.
    m_datiTabellone = {dati("DataRisorse"),
                       dati("DataTurni"),
                       dati("DataIscrizioniAttività"),
                       dati("DataAggiornaIscrizioniAttività"),
                       dati("DataAttività"),
                       dati("DataIscrizioniTurni")};
    // The future planning's commands work on the program's connection to the main database.
    m_ado = dati("AdoPianificazioneFutura");
    m_ado->setConnection(QLatin1String(common::kMainConnection));

    // Menus are built on the bar before prendiVoci takes its headings.
    creaMenu(barra);
    righe->prendiVoci();
    setTwipsGeometry(0, 0, 11775, 10980);
}

FrmAttivita::~FrmAttivita() = default;

// Entries that open items become QMenus. Their parent is the bar when the entry's parent is null,
// the named parent's menu when one is given, or the form for a stand-alone pop-up. Leaves become
// QActions added to their parent menu or to the bar, and each one runs eseguiVoce with its own
// name.
void FrmAttivita::creaMenu(QMenuBar* barra) {
    std::map<QString, QMenu*> menu;
    for (const VoceMenu& v : kMenu) {
        const QString nome = QString::fromUtf8(v.nome);
        const QString didascalia = QString::fromUtf8(v.didascalia);
        QAction* azione = nullptr;
        if (v.apreVoci) {
            QWidget* padre = !v.padre ? static_cast<QWidget*>(barra)
                                      : (*v.padre ? static_cast<QWidget*>(menu.at(QString::fromUtf8(v.padre)))
                                                  : static_cast<QWidget*>(this));
            auto* m = new QMenu(didascalia, padre);
            m->setObjectName(nome);
            azione = m->menuAction();
            if (!v.padre)
                barra->addMenu(m);
            else if (*v.padre)
                menu.at(QString::fromUtf8(v.padre))->addMenu(m);
            // Recorded so that later entries can find this menu as their parent.
            menu[nome] = m;
        } else {
            QWidget* padre = v.padre ? static_cast<QWidget*>(menu.at(QString::fromUtf8(v.padre))) : barra;
            azione = new QAction(didascalia, padre);
            padre->addAction(azione);
            platform::connectGuarded(azione, &QAction::triggered, this, [this, nome] { eseguiVoce(nome); });
        }
        // The name set on the action is what voceMenu searches for; for a menu, it goes on the
        // menu's own action.
        azione->setObjectName(nome);
        // Pop-ups and StatoAttività start hidden as the table says; the views change visibility
        // later through mostraVoce.
        azione->setVisible(v.visibile);
    }
    // map::at throws if the table ever loses either pop-up's name.
    m_popup1 = menu.at(QStringLiteral("mnuPopUPmenu1"));
    m_popup2 = menu.at(QString::fromUtf8("mnupopupmenù2"));
}

// Returns the first QAction child of the form, at any depth, with that name, or nullptr when there
// is none.
QAction* FrmAttivita::voceMenu(const QString& nome) const {
    for (QAction* a : findChildren<QAction*>(nome))
        return a;
    return nullptr;
}

// Unknown names are ignored.
void FrmAttivita::mostraVoce(const char* nome, bool visibile) {
    if (QAction* a = voceMenu(QString::fromUtf8(nome)))
        a->setVisible(visibile);
}

// Reads the shared planning flag; the value 1 selects the future planning's sources, menus and
// colours.
bool FrmAttivita::futura() const {
    return common::PianificazioneFutura == 1;
}

void FrmAttivita::esegui(const QString& operazione, const std::function<void()>& azione,
                         SeFallisce seFallisce) {
    // Nested: the action runs and only the first failure is kept. An action that throws something
    // other than a std::exception is kept too.
    if (m_operazioniInCorso > 0) {
        // Run from a list's signal inside another operation: the failure waits for it (scegli).
        try {
            azione();
        } catch (...) {
            if (!m_fallimentoInterno)
                m_fallimentoInterno = std::current_exception();
        }
        return;
    }
    // The outer level counts itself, so list clicks raised by its own steps take the nested
    // branch.
    ++m_operazioniInCorso;
    try {
        azione();
        // A failure swallowed by a nested click becomes this operation's failure, even when the
        // action itself finished.
        if (m_fallimentoInterno)
            std::rethrow_exception(std::exchange(m_fallimentoInterno, nullptr));
    } catch (const std::exception& e) {
        // On failure, both the counter and the saved failure are reset, so the next operation
        // starts clean.
        m_operazioniInCorso = 0;
        m_fallimentoInterno = nullptr;
        // The grid is shown again, because most drawing steps hide it while they work.
        if (seFallisce == SeFallisce::LasciaComEra) {
            m_griglia->setVisible(true);
            platform::showFailure(operazione, e);
            return;
        }
        // Chiude: the window is hidden before the message and unloaded by its own name afterwards.
        hide();
        platform::showFailure(operazione, e);
        platform::Forms::unload(objectName());
        return;
    }
    // Reached only on success.
    --m_operazioniInCorso;
}

// The item's name chooses the message and the failure policy; by default a failure closes the
// board.
void FrmAttivita::eseguiVoce(const QString& voce) {
    const auto mia = [&](const char* nome) { return voce == QString::fromUtf8(nome); };
    // What each item was doing, for the operator; the lists and the shift windows read before they show.
    QString operazione = QStringLiteral("l'aggiornamento del tabellone");
    SeFallisce seFallisce = SeFallisce::Chiude;
    if (mia("mnuStatoAttività")) {
        operazione = QString::fromUtf8("la presentazione delle attività");
    } else if (mia("mnuStatoRisorse")) {
        operazione = QStringLiteral("la presentazione dello stato delle risorse");
    } else if (mia("mnuIscrittiAttività") || mia("mnuIscrittiTurno")) {
        operazione = QStringLiteral("la lettura degli iscritti");
        seFallisce = SeFallisce::LasciaComEra;
    } else if (mia("mnucreaturno") || mia("mnucreaturnopopup") || mia("mnucreaturnopopup2") ||
               mia("mnuModificaTurno")) {
        operazione = QStringLiteral("l'apertura del turno");
        seFallisce = SeFallisce::LasciaComEra;
    }
    esegui(
        operazione,
        [&] {
            if (mia("mnuStatoAttività")) {
                m_picture1->setFocus();
                PassaAPresentaStatoAttività();
            } else if (mia("mnuStatoRisorse")) {
                m_picture1->setFocus();
                PassaAPresentaStatoRisorse();
            } else if (mia("mnuIscrittiAttività")) {
                elencoIscritti(false);
            } else if (mia("mnuIscrittiTurno")) {
                elencoIscritti(true);
            } else if (mia("mnucreaturno")) {
                // The menu-bar item prepares the handover and opens the window with the board
                // still enabled; the pop-up items disable the board until the window closes.
                nuovoTurnoDaMenu(pianificazione(), m_gruppoCorrente);
                apriFinestraTurno(QStringLiteral("FrmAddTurni"), false);
            } else if (mia("mnucreaturnopopup")) {
                creaTurnoDaCella(true);
            } else if (mia("mnucreaturnopopup2")) {
                creaTurnoDaCella(false);
            } else if (mia("mnuModificaTurno")) {
                apriFinestraTurno(QStringLiteral("FrmModTurni"), true);
            } else {
                // Any other item looks for a command set through impostaComandoTabellone. An item
                // with no command, or with an empty function, does nothing.
                const auto& comandi = pianificazione().consegne.comandiTabellone;
                const auto it = comandi.find(voce);
                if (it != comandi.end() && it->second) {
                    // A copy runs, so a command that replaces its own entry in the map does not
                    // destroy the function it is running.
                    const std::function<void()> comando = it->second;
                    comando();
                }
            }
        },
        seFallisce);
}

// ---- The load

void FrmAttivita::inizializza() {
    // The list-to-activity map starts as NumeroMaxAttività+1 zeros, and CaricaDaDB replaces it.
    // Both scale factors start again at 1.
    InizializzaDatiAttività(pianificazione());
    m_numeriElenco.assign(static_cast<size_t>(pianificazione().NumeroMaxAttività + 1), 0);
    m_fattoreRighe = 1;
    m_fattoreColonne = 1;
    CaricaDaDB();
}

// Builds the member filter. When the board is for one member only, it also takes the "attività"
// list of the card's current subscription; a null field or a missing record leaves that list
// empty.
void FrmAttivita::CaricaDaDB() {
    Pianificazione& p = pianificazione();
    FiltroSocio filtro;
    filtro.soloSocio = p.consegne.SoloAttivitàSocio;
    filtro.abbonamento = common::AbbonamentoAttività;
    if (filtro.soloSocio)
        if (members::SchedaSoci* scheda = members::schedaCorrente()) {
            platform::DataControl& abbonamenti = scheda->AdoAbbonamentiUtenti();
            if (abbonamenti.hasCurrent()) {
                const QVariant lista = abbonamenti.value(QString::fromUtf8("attività"));
                if (!lista.isNull())
                    filtro.listaAbbonamento = lista.toString();
            }
        }
    // The load throws on failure, before any list has changed.
    const CaricamentoTabellone c = activities::CaricaDaDB(p, principale(), futura(), filtro);
    puntaDatiTabellone(m_datiTabellone, QLatin1String(common::kMainConnection),
                       QLatin1String(common::kReportsConnection), futura());
    {
        // Blocked, so refilling runs no click. Both lists are left with no entry chosen, and the
        // remembered choices become -1, so a failing first read puts -1 back.
        const QSignalBlocker b1(m_cmbGruppi);
        const QSignalBlocker b2(m_cmbAttivita);
        m_cmbGruppi->clear();
        m_cmbGruppi->addItems(c.gruppi);
        m_cmbGruppi->setCurrentIndex(-1);
        m_cmbAttivita->clear();
        m_cmbAttivita->addItems(c.attività);
        m_cmbAttivita->setCurrentIndex(-1);
    }
    m_sceltaAttivita = -1;
    m_sceltaGruppo = -1;
    // Position in the activity list maps to activity number.
    m_numeriElenco = c.NumeriAttivitàElenco;
    // Anything the load left out is reported in one message.
    if (!c.scartate.isEmpty())
        platform::msgBox(c.scartate);
}

// ---- The drawing

void FrmAttivita::coloraCelleFisse() {
    // Colours row 0 across all columns and column 0 from row 1 down; cell (0,0) is done by the
    // first loop. It also restores the fixed sizes the constructor set.
    for (int c = 0; c < m_griglia->columnCount(); ++c)
        m_superficie->coloraSfondo(0, c, m_coloreFisse);
    for (int r = 1; r < m_griglia->rowCount(); ++r)
        m_superficie->coloraSfondo(r, 0, m_coloreFisse);
    m_griglia->setRowHeight(0, platform::twipsToPixels(300));
    m_griglia->setColumnWidth(0, platform::twipsToPixels(1005));
}

// The details box belongs to a cell of the old drawing, so it is hidden.
void FrmAttivita::PulisciTabelloneTurni() {
    activities::PulisciTabelloneTurni(pianificazione(), *m_superficie);
    m_dati->hide();
}

void FrmAttivita::PulisciTabelloneRisorse() {
    activities::PulisciTabelloneRisorse(pianificazione(), *m_superficie);
    m_dati->hide();
}

// The grid is hidden while it is drawn and shown before ResizeTabellone, which keeps its
// visibility.
void FrmAttivita::ImpostaTabelloneTurni() {
    m_dati->hide();
    m_griglia->hide();
    activities::ImpostaTabelloneTurni(pianificazione(), *m_superficie);
    coloraCelleFisse();
    m_griglia->show();
    ResizeTabellone();
}

void FrmAttivita::ImpostaTabelloneRisorse() {
    m_dati->hide();
    m_griglia->hide();
    activities::ImpostaTabelloneRisorse(pianificazione(), *m_superficie, m_colonneGiorno);
    coloraCelleFisse();
    m_griglia->show();
    ResizeTabellone();
}

void FrmAttivita::Presentaturno(int attivita, int turno) {
    activities::Presentaturno(pianificazione(), *m_superficie, attivita, turno);
}

void FrmAttivita::CompletaPresentaTurno(int attivita, int turno) {
    activities::CompletaPresentaTurno(pianificazione(), *m_superficie, attivita, turno);
}

// The current view flag is passed on, so the marking follows the view shown.
void FrmAttivita::Marcaturno(int attivita, int turno, bool f, int w, qint32 k) {
    activities::Marcaturno(pianificazione(), *m_superficie, pianificazione().consegne.VistaRisorse, attivita,
                           turno, f, w, k);
}

// Nothing is drawn when there are no shifts.
void FrmAttivita::PresentaStatoRisorse() {
    if (const std::optional<StatoRisorseLetto> letto = leggiStatoRisorse())
        presentaStatoRisorse(*letto);
}

// Reads only; the drawing is left to presentaStatoRisorse, so a failing read changes nothing on
// the board.
std::optional<FrmAttivita::StatoRisorseLetto> FrmAttivita::leggiStatoRisorse() const {
    if (m_datiTabellone.DataTurni->recordCount() == 0)
        return std::nullopt;
    return StatoRisorseLetto{leggiRigheTurni(principale(), futura()),
                             iscrizioniSocio(principale(), futura(), common::SocioAttività)};
}

// When not every enrolment fits the resources, a message follows the drawing.
void FrmAttivita::presentaStatoRisorse(const StatoRisorseLetto& letto) {
    m_griglia->hide();
    const bool tutti = activities::PresentaStatoRisorse(pianificazione(), *m_superficie, m_gruppoCorrente,
                                                        m_colonneGiorno, letto.righe, letto.iscrizioni);
    if (!tutti)
        platform::msgBox(messaggioSuperataDisponibilità());
    m_griglia->show();
}

// setCurrentIndex raises the list's click, which runs as a nested operation inside the caller's
// esegui. Its saved failure is thrown here, so the caller's steps after scegli do not run.
void FrmAttivita::scegli(QComboBox* elenco, int indice) {
    elenco->setCurrentIndex(indice);
    if (m_fallimentoInterno)
        std::rethrow_exception(std::exchange(m_fallimentoInterno, nullptr));
}

// Blocked, so the restored entry (-1 when there was none) runs no click.
void FrmAttivita::rimettiScelta(QComboBox* elenco, int indice) {
    const QSignalBlocker fermo(elenco);
    elenco->setCurrentIndex(indice);
}

void FrmAttivita::CmdPresentaTurni_Click() {
    presentaTurni(iscrizioniSocio(principale(), futura(), common::SocioAttività));
}

// ImpostaTabelloneTurni shows the grid again, so it is hidden once more while the shifts are
// drawn.
void FrmAttivita::presentaTurni(const IscrizioniSocio& iscrizioni) {
    m_griglia->hide();
    PulisciTabelloneTurni();
    ImpostaTabelloneTurni();
    m_griglia->hide();
    m_dati->hide();
    PresentaTurniAttività(pianificazione(), *m_superficie, m_attivitaCorrente, iscrizioni, futura());
    m_griglia->show();
}

// Collects the window, frame, grid and fixed-cell measures in twips and lets ResizeTabellone
// decide. Each result is optional, and an absent one keeps the current value.
void FrmAttivita::ResizeTabellone() {
    using platform::pixelsToTwips;
    using platform::twipsToPixels;
    DatiMisure d{};
    d.larghezzaFinestra = widthTwips();
    d.altezzaFinestra = heightTwips();
    d.larghezzaCornice = pixelsToTwips(m_cornice->width());
    d.altezzaCornice = pixelsToTwips(m_cornice->height());
    d.larghezzaGriglia = pixelsToTwips(m_griglia->width());
    d.altezzaGriglia = pixelsToTwips(m_griglia->height());
    d.altezzaElenco = pixelsToTwips(m_cmbAttivita->height());
    d.larghezzaColonna0 = pixelsToTwips(m_griglia->columnWidth(0));
    d.altezzaRiga0 = pixelsToTwips(m_griglia->rowHeight(0));
    d.colonne = m_griglia->columnCount();
    d.righe = m_griglia->rowCount();
    d.fattoreRighe = m_fattoreRighe;
    d.fattoreColonne = m_fattoreColonne;
    const MisureTabellone m = activities::ResizeTabellone(d);

    m_cornice->resize(twipsToPixels(m.larghezzaCornice.value_or(d.larghezzaCornice)),
                      twipsToPixels(m.altezzaCornice.value_or(d.altezzaCornice)));
    m_dati->hide();
    const bool visibile = m_griglia->isVisibleTo(this);
    m_griglia->hide();
    m_griglia->setGeometry(m_griglia->x(),
                           twipsToPixels(m.topGriglia.value_or(pixelsToTwips(m_griglia->y()))),
                           twipsToPixels(m.larghezzaGriglia.value_or(d.larghezzaGriglia)),
                           twipsToPixels(m.altezzaGriglia.value_or(d.altezzaGriglia)));
    // Column 0 and row 0 keep their fixed sizes; the others get the computed size, at least 1
    // pixel.
    if (m.larghezzaColonna)
        for (int c = 1; c < d.colonne; ++c)
            m_griglia->setColumnWidth(c, std::max(1, twipsToPixels(*m.larghezzaColonna)));
    if (m.altezzaRiga)
        for (int r = 1; r < d.righe; ++r)
            m_griglia->setRowHeight(r, std::max(1, twipsToPixels(*m.altezzaRiga)));
    // The grid is shown again only if it was visible before.
    if (visibile)
        m_griglia->show();
}

void FrmAttivita::PosizionaRTBDAti() {
    using platform::pixelsToTwips;
    using platform::twipsToPixels;
    // The box goes beside the current cell, measured from the grid's position and the cell's
    // viewport offset.
    const int r = m_griglia->currentRow();
    const int c = m_griglia->currentColumn();
    const PostoCella cella{pixelsToTwips(m_griglia->y()),
                           pixelsToTwips(m_griglia->x()),
                           pixelsToTwips(m_griglia->rowViewportPosition(r)),
                           pixelsToTwips(m_griglia->rowHeight(r)),
                           pixelsToTwips(m_griglia->columnViewportPosition(c)),
                           pixelsToTwips(m_griglia->columnWidth(c))};
    const auto [left, top] = activities::PosizionaRTBDAti(cella, r, c, m_modoRisorse, m_colonneGiorno);
    m_dati->move(twipsToPixels(left), twipsToPixels(top));
}

// ---- The views

qint16 FrmAttivita::NumeroRisorseGruppoAttività(qint16 gruppo) const {
    return activities::NumeroRisorseGruppoAttività(pianificazione(), gruppo);
}

// Switches to the activity view: flags, title and menu items. With no activity it gives a message.
// With no entry chosen, choosing entry 0 raises the click that draws. With an entry already
// chosen, choosing it again would signal nothing, so the current activity is taken from the map
// and drawn directly.
void FrmAttivita::PassaAPresentaStatoAttività() {
    Pianificazione& p = pianificazione();
    p.consegne.VistaRisorse = false;
    const bool solo = p.consegne.SoloAttivitàSocio;
    setWindowTitle(didascaliaAttività(futura(), solo, cognomeScheda(), nomeScheda()));
    mostraVoce("mnuCambiaNomeAttività", !solo);
    mostraVoce("mnuPopUPmenu1", false);
    mostraVoce("mnupopupmenù2", false);
    mostraVoce("mnuStatoAttività", false);
    for (const char* v :
         {"mnuStatoRisorse", "mnuiscrizioniturni", "mnuCancellaAttività", "mnudeliscrcurruser"})
        mostraVoce(v, true);
    m_frameAttivita->show();
    m_frameRisorse->hide();
    m_modoRisorse = false;
    if (m_cmbAttivita->count() == 0) {
        platform::msgBox(messaggioNessunaAttività());
        return;
    }
    if (m_cmbAttivita->currentIndex() < 0) {
        scegli(m_cmbAttivita, 0);
    } else {
        m_attivitaCorrente = m_numeriElenco.at(static_cast<size_t>(m_cmbAttivita->currentIndex()));
        CmdPresentaTurni_Click();
    }
}

// Switches to the resources view. The frames are swapped and m_modoRisorse set only after the
// group has been drawn.
void FrmAttivita::PassaAPresentaStatoRisorse() {
    pianificazione().consegne.VistaRisorse = true;
    setWindowTitle(didascaliaRisorse(futura(), cognomeScheda(), nomeScheda()));
    mostraVoce("mnuStatoAttività", true);
    for (const char* v : {"mnuStatoRisorse", "mnuiscrizioniturni", "mnuCambiaNomeAttività",
                          "mnuCancellaAttività", "mnudeliscrcurruser"})
        mostraVoce(v, false);
    // The list's click redraws the group, also when the same entry is chosen again.
    const int scelto = m_cmbGruppi->currentIndex();
    if (scelto < 0) {
        scegli(m_cmbGruppi, 0);
    } else {
        {
            const QSignalBlocker b(m_cmbGruppi);
            // Setting -1 without signals and then the old entry again makes a real change, so the
            // click always runs.
            m_cmbGruppi->setCurrentIndex(-1);
        }
        scegli(m_cmbGruppi, scelto);
    }
    m_modoRisorse = true;
    m_frameAttivita->hide();
    m_frameRisorse->show();
}

// Ignores a click with no entry chosen.
void FrmAttivita::CmbAttività_Click() {
    const int i = m_cmbAttivita->currentIndex();
    if (i < 0)
        return;
    // Read before anything changes: a register that does not answer leaves the board and the list as
    // they were.
    IscrizioniSocio iscrizioni;
    try {
        iscrizioni = iscrizioniSocio(principale(), futura(), common::SocioAttività);
    } catch (const std::exception&) {
        // The previous choice comes back without a click, and the failure goes on to esegui.
        rimettiScelta(m_cmbAttivita, m_sceltaAttivita);
        throw;
    }
    m_sceltaAttivita = i;
    Pianificazione& p = pianificazione();
    // Example: list position 2 maps through m_numeriElenco to, say, activity 7. The activity's
    // group name and group number are read at index 7.
    m_attivitaCorrente = m_numeriElenco.at(static_cast<size_t>(i));
    const auto a = static_cast<size_t>(m_attivitaCorrente);
    m_txtRisorsa->setText(p.NomiGruppiAttività.at(a));
    m_gruppoCorrente = p.GruppiAttività.at(a);
    ConsegneTabellone& c = p.consegne;
    // The handover for the shift windows: the activity and its group, no shift chosen yet.
    c.TurnoSelezionato = 0;
    c.AttivitàSelezionata = m_attivitaCorrente;
    c.GruppoSelezionato = p.GruppiAttività.at(a);
    c.ColonneGruppoSelezionato = NumeroRisorseGruppoAttività(c.GruppoSelezionato);
    // Draws with the enrolments already read, so no second read can fail halfway.
    presentaTurni(iscrizioni);
}

void FrmAttivita::CmbGruppoRisorse_Click() {
    const int i = m_cmbGruppi->currentIndex();
    if (i < 0)
        return;
    // Read first, as CmbAttività_Click does: a failure puts back the previous group without a
    // click.
    std::optional<StatoRisorseLetto> letto;
    try {
        letto = leggiStatoRisorse();
    } catch (const std::exception&) {
        rimettiScelta(m_cmbGruppi, m_sceltaGruppo);
        throw;
    }
    m_sceltaGruppo = i;
    Pianificazione& p = pianificazione();
    // The list position indexes the group numbers and day columns directly, with no map.
    m_gruppoCorrente = p.NumeriGruppiRisorse.at(static_cast<size_t>(i));
    m_colonneGiorno = p.ColonneGruppiRisorse.at(static_cast<size_t>(i));
    ConsegneTabellone& c = p.consegne;
    c.TurnoSelezionato = 0;
    // The resources view has no activity chosen; a cell click sets one.
    c.AttivitàSelezionata = 0;
    c.GruppoSelezionato = m_gruppoCorrente;
    c.ColonneGruppoSelezionato = m_colonneGiorno;
    // The empty layout is drawn even when there are no shifts to show.
    ImpostaTabelloneRisorse();
    if (letto)
        presentaStatoRisorse(*letto);
}

// ---- The grid's mouse

bool FrmAttivita::eventFilter(QObject* watched, QEvent* e) {
    // Presses and double-clicks only move the current cell and remember the button, and they never
    // reach the table. The release does the work at the cell chosen on press, and its global
    // position places the pop-up.
    if (watched == m_griglia->viewport()) {
        const bool preso = platform::guarded(
            this,
            [&] {
                if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
                    auto* m = static_cast<QMouseEvent*>(e);
                    const QModelIndex i = m_griglia->indexAt(m->position().toPoint());
                    if (i.isValid())
                        m_griglia->setCurrentCell(i.row(), i.column());
                    m_tastoSinistro = m->button() == Qt::LeftButton;
                    return true;
                }
                if (e->type() == QEvent::MouseButtonRelease) {
                    const QPoint globale = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                    esegui(
                        QStringLiteral("la scelta del turno"),
                        [this, globale] { FlGrTabellone_Click(globale); }, SeFallisce::LasciaComEra);
                    return true;
                }
                return false;
            },
            true);
        if (preso)
            return true;
    }
    return platform::Form::eventFilter(watched, e);
}

// The same path as a mouse press and release, run from code.
void FrmAttivita::premiCella(int riga, int colonna, Qt::MouseButton tasto, const QPoint& globale) {
    m_griglia->setCurrentCell(riga, colonna);
    m_tastoSinistro = tasto == Qt::LeftButton;
    esegui(
        QStringLiteral("la scelta del turno"), [this, globale] { FlGrTabellone_Click(globale); },
        SeFallisce::LasciaComEra);
}

// Does nothing without a current cell. Otherwise it reads the activity and shift at the cell and
// hands them over for the shift windows.
void FrmAttivita::FlGrTabellone_Click(const QPoint& globale) {
    Pianificazione& p = pianificazione();
    const int r = m_griglia->currentRow();
    const int c = m_griglia->currentColumn();
    if (r < 0 || c < 0)
        return;
    const CellaScelta s = leggiCella(p, m_modoRisorse, r, c, m_attivitaCorrente);
    m_attivitaCorrente = s.attività;
    m_turnoCorrente = s.turno;
    consegnaSelezione(p, s);
    // On a shift, the left button shows its details and any other button opens the shift menu. On
    // a cell with no shift, only a non-left button does anything: it opens the menu with "Crea
    // Turno".
    if (m_turnoCorrente > 0) {
        if (m_tastoSinistro) {
            mostraDati(
                testoDettagli(p, m_attivitaCorrente, m_turnoCorrente, p.consegne.ColonneGruppoSelezionato));
        } else {
            m_dati->hide();
            m_popup1->popup(globale);
        }
    } else {
        m_dati->hide();
        if (!m_tastoSinistro)
            m_popup2->popup(globale);
    }
}

// The text is kept as given in m_testoDati; the box shows it with plain newlines. It is placed by
// the current cell and raised above the grid.
void FrmAttivita::mostraDati(const QString& testo) {
    m_testoDati = testo;
    m_dati->setPlainText(QString(testo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    PosizionaRTBDAti();
    m_dati->show();
    m_dati->raise();
}

// Listing only the current shift uses m_turnoCorrente from the last cell click.
void FrmAttivita::elencoIscritti(bool soloTurno) {
    mostraDati(testoIscritti(*m_datiTabellone.DataIscrizioniAttività, m_attivitaCorrente,
                             soloTurno ? std::optional<int>(m_turnoCorrente) : std::nullopt));
}

// The handover is filled from the cell, the view, and the current activity, group and day columns
// before the window loads.
void FrmAttivita::creaTurnoDaCella(bool dalTurno) {
    nuovoTurnoDaCella(pianificazione(), m_modoRisorse, dalTurno, m_griglia->currentRow(),
                      m_griglia->currentColumn(), m_attivitaCorrente, m_gruppoCorrente, m_colonneGiorno);
    apriFinestraTurno(QStringLiteral("FrmAddTurni"), true);
}

// When disabling, the board stays disabled until the window closes. If the load fails, it is
// re-enabled at once.
void FrmAttivita::apriFinestraTurno(const QString& nome, bool disabilitaTabellone) {
    if (disabilitaTabellone)
        setEnabled(false);
    const QPointer<platform::Form> finestra = platform::Forms::load(nome);
    if (!finestra) {
        setEnabled(true);
        return;
    }
    if (disabilitaTabellone) {
        const QPointer<FrmAttivita> io(this);
        // The QPointer lets the close handler do nothing if the board is gone by then.
        common::quandoSiChiude(*finestra, [io] {
            if (io)
                io->setEnabled(true);
        });
    }
    finestra->show();
    // Activated only if the window still exists after show.
    if (finestra)
        finestra->activate();
}

// ---- The window

void FrmAttivita::onLoad() {
    // A failing load is handled by esegui's default policy.
    esegui(QStringLiteral("il caricamento della pianificazione"), [this] { carica(); });
}

void FrmAttivita::carica() {
    // Kept false until activation, so resizes during the load do not run ResizeTabellone.
    m_finestraAttivata = false;
    inizializza();
    const bool f = futura();
    for (const char* v : {"mnucopy2Pianificazionefutura", "mnuCopyFromPianificazioneFutura"})
        mostraVoce(v, !f);
    for (const char* v : {"mnuConfermaIscrizioni", "mnuEliminanonconfermate"})
        mostraVoce(v, f);
    // Fixed cells are red in the future planning and otherwise the palette's inactive Mid colour.
    m_coloreFisse =
        f ? kRosso : valoreColore(QApplication::palette().color(QPalette::Inactive, QPalette::Mid));
    if (pianificazione().consegne.VistaRisorse) {
        // An empty list only sets a flag; onActivate gives the message and unloads.
        if (m_cmbGruppi->count() == 0) {
            m_nessunaRisorsa = true;
        } else {
            m_nessunaAttivita = false;
            m_nessunaRisorsa = false;
            // Choosing entry 0 draws it, and PassaAPresentaStatoRisorse then draws it once more by
            // re-choosing the same entry.
            scegli(m_cmbGruppi, 0);
            PassaAPresentaStatoRisorse();
        }
    } else if (m_cmbAttivita->count() == 0) {
        m_nessunaAttivita = true;
        m_nessunaRisorsa = false;
    } else {
        m_nessunaAttivita = false;
        scegli(m_cmbAttivita, 0);
        PassaAPresentaStatoAttività();
    }
}

// Every activation allows resizing. The flags are cleared before the message, so the message and
// the unload happen once.
void FrmAttivita::onActivate() {
    m_finestraAttivata = true;
    if (!m_nessunaAttivita && !m_nessunaRisorsa)
        return;
    const bool risorse = m_nessunaRisorsa;
    m_nessunaAttivita = false;
    m_nessunaRisorsa = false;
    hide();
    platform::msgBox(messaggioNienteDaMostrare(risorse));
    platform::Forms::unload(objectName());
}

// Re-enables the current card's window, if there is one.
void FrmAttivita::onUnload() {
    if (members::SchedaSoci* scheda = members::schedaCorrente())
        scheda->finestra().finestra().setEnabled(true);
}

void FrmAttivita::resizeEvent(QResizeEvent* e) {
    platform::Form::resizeEvent(e);
    platform::guarded(this, [this] {
        // Resizing the board waits for the first activation. The list frames are centred on the
        // new width on every resize.
        if (m_finestraAttivata)
            esegui(
                QStringLiteral("il dimensionamento del tabellone"), [this] { ResizeTabellone(); },
                SeFallisce::LasciaComEra);
        for (QFrame* f : {m_frameAttivita, m_frameRisorse})
            f->move((width() - f->width()) / 2, f->y());
    });
}

// The loaded board, found by its form name.
FrmAttivita* tabellone() {
    return platform::Forms::find<FrmAttivita>(QString::fromUtf8(FrmAttivita::kName));
}

// Replaces any earlier command for the same item; eseguiVoce does nothing for an empty one.
void impostaComandoTabellone(const QString& voce, std::function<void()> comando) {
    pianificazione().consegne.comandiTabellone[voce] = std::move(comando);
}

namespace {

// Opens the board from the card with the card disabled, then places it at the card's top-left
// corner.
void apriTabellone(members::SchedaSoci& dati) {
    platform::Form& scheda = dati.finestra().finestra();
    const QString nome = QString::fromUtf8(FrmAttivita::kName);
    common::apriDaScheda(scheda, nome, common::Apertura::Disabilita);
    if (platform::Form* t = platform::Forms::find(nome))
        t->moveTwips(scheda.leftTwips(), scheda.topTwips());
}

} // namespace

// Registers the board's factory and three card commands. Each one sets the shared member,
// subscription and view values before opening the board, which reads them while it loads.
void registraTabellone() {
    platform::Forms::registerForm(QString::fromUtf8(FrmAttivita::kName), [] { return new FrmAttivita; });
    common::impostaComandoScheda(QString::fromUtf8("mnuAttivitàGenerali"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda)
            return;
        // All the activities, filtered only by the subscription name chosen on the card.
        common::SocioAttività = common::SocioCorrente.Codice;
        common::AbbonamentoAttività = scheda->finestra().nomeAbbonamentoScelto();
        pianificazione().consegne.SoloAttivitàSocio = false;
        pianificazione().consegne.VistaRisorse = false;
        apriTabellone(*scheda);
    });
    common::impostaComandoScheda(QString::fromUtf8("mnuAttivitàsingolo"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda)
            return;
        // Without a chosen subscription there is no board. The message depends on whether the
        // member has any subscription at all.
        if (common::AbbonamentoSelezionato < 0) {
            platform::msgBox(common::SocioCorrente.NumeroAbbonamenti <= 0
                                 ? QStringLiteral("Il socio non ha nessun abbonamento.")
                                 : QStringLiteral("Selezionare Abbonamento"));
            return;
        }
        platform::DataControl& abbonamenti = scheda->AdoAbbonamentiUtenti();
        QString nomeAbbonamento;
        try {
            // With no current subscription record, the name stays empty and the board still opens.
            if (abbonamenti.hasCurrent())
                nomeAbbonamento = abbonamenti.value(QStringLiteral("NomeAbbonamento")).toString();
        } catch (const std::exception& e) {
            // The subscription chosen is not known: no board of its activities.
            platform::showFailure(QString::fromUtf8("la lettura dell'abbonamento del socio"), e);
            return;
        }
        common::SocioAttività = common::SocioCorrente.Codice;
        common::AbbonamentoAttività = nomeAbbonamento;
        pianificazione().consegne.SoloAttivitàSocio = true;
        pianificazione().consegne.VistaRisorse = false;
        apriTabellone(*scheda);
    });
    common::impostaComandoScheda(QStringLiteral("mnuStatoRisorse"), [] {
        members::SchedaSoci* scheda = members::schedaCorrente();
        if (!scheda)
            return;
        // Only the view and the subscription name are set; SoloAttivitàSocio and SocioAttività
        // keep the values the last opening left.
        pianificazione().consegne.VistaRisorse = true;
        common::AbbonamentoAttività = scheda->finestra().nomeAbbonamentoScelto();
        apriTabellone(*scheda);
    });
}

} // namespace activities
