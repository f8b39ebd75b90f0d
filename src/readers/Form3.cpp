/*
 * Builds the readers' "On line" console: a menu bar generated from the kVoci table, a passage
 * panel of labels, a notes box, coloured lights and a photo area placed in twips, and an "Esci"
 * button. The constructor builds the menu before the controls so that the window height can
 * include the menu bar. It then hooks every widget so that F1 reaches sblocco. onLoad opens the
 * reader bus when the port works and matches the Beep and Suono check marks to the shared flags.
 * onActivate empties the panel, turns every light red and disables the main window's commands
 * until esci enables them again.
 */
#include "Form3.h"

#include "BusLettori.h"
#include "FinestreLettori.h"
#include "OperazioniLettori.h"
#include "SceltaLettore.h"
#include "common/Helpers.h"
#include "common/MainWindow.h"
#include "common/PorteScheda.h"
#include "common/ProgramContext.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

namespace readers {

namespace {

// One row of the menu table. A row with apreVoci set becomes a submenu; any other row becomes an
// action. padre must name a submenu row that comes earlier in the table, because creaMenu looks it
// up with std::map::at, which throws std::out_of_range for an unknown name.
struct VoceConsole {
    const char* nome;
    const char* didascalia;
    const char* padre; // nullptr: on the menu bar
    bool apreVoci;
    bool visibile;
};

// The menu bar, in order. "&Cambio modalità", "&Scarico storico" and "Database" are created hidden
// and nothing shows them.
constexpr VoceConsole kVoci[] = {
    {"configurazione", "&Configurazione", nullptr, true, true},
    {"mnuNumeroID", "Numero Id", "configurazione", false, true},
    {"lettori", "Lettori", "configurazione", true, true},
    {"nuovo_lettore", "Nuovo ", "lettori", false, true},
    {"modifica_lettore", "Modifica", "lettori", false, true},
    {"programmazione", "&Programmazione", nullptr, true, true},
    {"prglettore", "Lettore", "programmazione", false, true},
    {"prgdatabase", "Database", "programmazione", false, false},
    {"storico", "&Visione storico", nullptr, false, true},
    {"modalita", "&Cambio modalità", nullptr, true, false},
    {"online", "On Line", "modalita", false, true},
    {"offline", "Stand Alone", "modalita", false, true},
    {"scarico", "&Scarico storico", nullptr, false, false},
    {"routine_beep", "&Beep", nullptr, true, true},
    {"On", "On", "routine_beep", false, true},
    {"Off", "Off", "routine_beep", false, true},
    {"mnuSuono", "Suono", nullptr, true, true},
    {"mnuSuonoOn", "On", "mnuSuono", false, true},
    {"mnuSuonoOff", "Off", "mnuSuono", false, true},
    {"mnuSolofoto", "Solo Foto", nullptr, false, true},
};

// Starts from the widget's own font so the family stays the same, and changes only the weight and
// the point size.
QFont grassetto(const QWidget* w, double punti) {
    QFont f = w->font();
    f.setBold(true);
    f.setPointSizeF(punti);
    return f;
}

// Creates a bold label and places it in twips through placeTwips. The label is returned so that
// callers can collect it in m_etichette or change its font, alignment or wrapping.
QLabel* etichetta(QWidget* padre, const char* nome, const QString& testo, int x, int y, int l, int a,
                  double punti, bool bordo) {
    auto* e = new QLabel(testo, padre);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFont(grassetto(e, punti));
    if (bordo)
        e->setFrameShape(QFrame::Box);
    platform::placeTwips(e, x, y, l, a);
    return e;
}

// Uses a style sheet so the frame draws as a rounded, outlined light. Each call replaces the
// widget's whole style sheet.
void colora(QWidget* w, QColor colore) {
    w->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 6px;")
                         .arg(colore.name()));
}

} // namespace

Form3::Form3() : platform::Form(QString::fromLatin1(kName)) {
    setWindowTitle(QStringLiteral("On line"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // creaMenu must run first: m_menu stays null until it does, and both setMenuBar and the resize
    // below use it.
    creaMenu();
    layout->setMenuBar(m_menu);
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("Corpo"));
    // The body's children are placed absolutely, so the minimum size stops the layout from
    // shrinking the body below the area they cover.
    corpo->setMinimumSize(platform::twipsToPixels(12975), platform::twipsToPixels(5760));
    layout->addWidget(corpo);
    creaControlli(corpo);
    // The menu bar's height is added on top so the body keeps its full 5760 twips.
    resize(platform::twipsToPixels(12975), platform::twipsToPixels(5760) + m_menu->sizeHint().height());

    // F1 works whatever control has the focus.
    installEventFilter(this);
    // Only the widgets that exist when the constructor runs get the filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void Form3::creaControlli(QWidget* corpo) {
    auto* frame2 = new QGroupBox(QStringLiteral("On-Line"), corpo);
    frame2->setObjectName(QStringLiteral("Frame2"));
    frame2->setFont(grassetto(frame2, 9.75));
    frame2->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    platform::placeTwips(frame2, 20, 0, 9870, 4935);

    // These three labels join m_etichette, so the first activation clears their dashed placeholder
    // text as well.
    m_etichette << etichetta(frame2, "Label17", QStringLiteral("Cognome : --------------"), 225, 495, 3570,
                             420, 12, true)
                << etichetta(frame2, "Label18", QStringLiteral("Nome : --------------"), 225, 960, 3570, 420,
                             12, true)
                << etichetta(frame2, "Label1", QStringLiteral("Carta nr.  --------------"), 225, 1440, 3570,
                             420, 12, true);

    m_txtNote = new QPlainTextEdit(frame2);
    m_txtNote->setObjectName(QStringLiteral("TxtNote"));
    m_txtNote->setReadOnly(true);
    m_txtNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtNote->setStyleSheet(QStringLiteral("background-color: #C0C0C0;"));
    platform::placeTwips(m_txtNote, 225, 1920, 3570, 975);

    m_text1 = new QLineEdit(frame2);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_text1->setFocusPolicy(Qt::NoFocus);
    platform::placeTwips(m_text1, 240, 3600, 1455, 285);
    // Label9 is not collected, so its "On line" caption survives activation.
    etichetta(frame2, "Label9", QStringLiteral("On line"), 1920, 3600, 855, 255, 9.75, false);
    m_etichette << etichetta(frame2, "Label7", QString(), 2760, 3240, 6975, 1575, 9.75, false);
    auto* label8 = etichetta(frame2, "Label8", QString(), 8400, 1800, 855, 255, 8, false);
    // Overrides the bold 8-point font that etichetta set and uses the body's plain font.
    label8->setFont(corpo->font());
    label8->setStyleSheet(QStringLiteral("color: blue;"));
    m_etichette << label8;

    auto* dati = new QFrame(frame2);
    dati->setObjectName(QStringLiteral("FrameDatiAbbonamento"));
    dati->setFrameShape(QFrame::NoFrame);
    platform::placeTwips(dati, 4320, 360, 5535, 2655);
    etichetta(dati, "Label10", QStringLiteral("Scadenza Iscrizione"), 120, 315, 2900, 300, 9.75, false);
    etichetta(dati, "Label21", QStringLiteral("Scadenza Abbonamento"), 120, 780, 2900, 300, 9.75, false);
    etichetta(dati, "Label3", QStringLiteral("Certificato"), 840, 1245, 1600, 300, 9.75, false);
    etichetta(dati, "Label23", QStringLiteral("Ingressi permessi e utilizzati        "), 120, 1560, 2000, 600,
              9.75, false)
        ->setWordWrap(true);
    // The value boxes are all 375 twips high, bordered and centred, and all are collected so that
    // activation clears them.
    const struct {
        const char* nome;
        int x, y, l;
    } valori[] = {{"LabelFineIscrizione", 3165, 240, 1275},
                  {"Label22", 3180, 705, 1260},
                  {"Label4", 2580, 1185, 900},
                  {"Label2", 3540, 1185, 900},
                  {"Label19", 2220, 1665, 1005},
                  {"Label20", 3600, 1680, 900}};
    for (const auto& v : valori) {
        QLabel* e = etichetta(dati, v.nome, QString(), v.x, v.y, v.l, 375, 12, true);
        e->setAlignment(Qt::AlignCenter);
        m_etichette << e;
    }
    // This label has the same rectangle as Label19. It is created later, so it is drawn above
    // Label19. It is not collected, so activation never clears it.
    auto* illimitati =
        etichetta(dati, "LblIllimitati", QStringLiteral("Illimitati"), 2220, 1665, 1005, 375, 9.75, true);
    illimitati->setAlignment(Qt::AlignCenter);
    // The order matters: onActivate hides m_luci entries 6 and 7, which are Shape6 and Shape8.
    const struct {
        const char* nome;
        int x, y;
    } luci[] = {{"ShapeFineIscrizione1", 4560, 240},
                {"ShapeFineIscrizione2", 5040, 240},
                {"Shape1", 4560, 705},
                {"Shape2", 5040, 705},
                {"Shape3", 4560, 1665},
                {"Shape4", 5040, 1665},
                {"Shape6", 4560, 1185},
                {"Shape8", 5040, 1185}};
    for (const auto& l : luci) {
        auto* luce = new QFrame(dati);
        luce->setObjectName(QString::fromLatin1(l.nome));
        platform::placeTwips(luce, l.x, l.y, 405, 375);
        m_luci << luce;
    }

    m_pictFoto = new QLabel(corpo);
    m_pictFoto->setObjectName(QStringLiteral("PictFoto"));
    platform::placeTwips(m_pictFoto, 10200, 240, 2412, 3012);

    auto* esci = new QPushButton(QStringLiteral("Esci"), corpo);
    esci->setObjectName(QStringLiteral("Command1"));
    esci->setFont(grassetto(esci, 12));
    platform::placeTwips(esci, 0, 5040, 9855, 615);
    platform::connectGuarded(esci, &QPushButton::clicked, this, &Form3::esci);
}

void Form3::creaMenu() {
    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("MenuBar"));
    m_menu->setNativeMenuBar(false);
    // Handlers are keyed by control name. A menu row without an entry here gets no handler at all.
    // This applies to the submenu rows and to any other name not listed.
    const std::map<QString, std::function<void()>> comandi = {
        {QStringLiteral("mnuNumeroID"),
         [] {
             // Does nothing when there is no main window object.
             if (auto* principale = common::principale())
                 principale->numeroId();
         }},
        {QStringLiteral("nuovo_lettore"), [this] { apriFiglia(QStringLiteral("Form4")); }},
        {QStringLiteral("modifica_lettore"), [this] { apriFiglia(QStringLiteral("Form6")); }},
        {QStringLiteral("prglettore"), [this] { apriFiglia(QStringLiteral("Form8")); }},
        {QStringLiteral("prgdatabase"), [] { programmaDatabase(impianto()); }},
        {QStringLiteral("storico"), [] { apriStorico(); }},
        {QStringLiteral("scarico"), [] { apriScarico(); }},
        {QStringLiteral("mnuSolofoto"), [] { soloFoto(); }},
        {QStringLiteral("online"), [] { commutaOnLine(impianto()); }},
        {QStringLiteral("offline"), [] { commutaStandAlone(impianto()); }},
        {QStringLiteral("On"), [this] { interruttore(common::BeepAttivo, true, "On", "Off", "Beep"); }},
        {QStringLiteral("Off"), [this] { interruttore(common::BeepAttivo, false, "On", "Off", "Beep"); }},
        {QStringLiteral("mnuSuonoOn"),
         [this] { interruttore(common::SuonoAttivo, true, "mnuSuonoOn", "mnuSuonoOff", "Suono"); }},
        {QStringLiteral("mnuSuonoOff"),
         [this] { interruttore(common::SuonoAttivo, false, "mnuSuonoOn", "mnuSuonoOff", "Suono"); }},
    };
    // Holds each submenu under its control name so that later rows can find their parent.
    std::map<QString, QMenu*> menu;
    for (const VoceConsole& v : kVoci) {
        const QString nome = QString::fromLatin1(v.nome);
        const QString didascalia = QString::fromUtf8(v.didascalia);
        QAction* azione = nullptr;
        if (v.apreVoci) {
            auto* m = new QMenu(didascalia, this);
            m->setObjectName(nome);
            if (v.padre)
                menu.at(QString::fromLatin1(v.padre))->addMenu(m);
            else
                m_menu->addMenu(m);
            menu[nome] = m;
            azione = m->menuAction();
        } else {
            azione = new QAction(didascalia, this);
            if (v.padre)
                menu.at(QString::fromLatin1(v.padre))->addAction(azione);
            else
                m_menu->addAction(azione);
            const auto c = comandi.find(nome);
            if (c != comandi.end())
                platform::connectGuarded(azione, &QAction::triggered, this, c->second);
        }
        // The object name is what voce() looks up. A submenu's own menuAction is named too, so
        // voce can also reach it.
        azione->setObjectName(nome);
        // Hidden rows are still created and connected, and they remain reachable through voce.
        azione->setVisible(v.visibile);
    }
    // Only the two On/Off pairs are checkable. The defaults set below last only until onLoad
    // copies the shared flags into them.
    for (const char* nome : {"On", "Off", "mnuSuonoOn", "mnuSuonoOff"})
        voce(QString::fromLatin1(nome))->setCheckable(true);
    voce(QStringLiteral("On"))->setChecked(true);
    voce(QStringLiteral("mnuSuonoOff"))->setChecked(true);
}

// Searches recursively by object name and returns nullptr when no entry has that name. Callers in
// this class dereference the result directly, so the names they pass must exist in kVoci.
QAction* Form3::voce(const QString& nome) const {
    return findChild<QAction*>(nome);
}

void Form3::onLoad() {
    // The bus is opened only when the program settings mark the readers' port as working.
    if (common::ImpostazioniProgramma.PortaLettoriFunzionante)
        apriBus(common::ImpostazioniProgramma.SerialeOnLine);
    common::CentraForm(*this);
    voce(QStringLiteral("On"))->setChecked(common::BeepAttivo);
    voce(QStringLiteral("Off"))->setChecked(!common::BeepAttivo);
    voce(QStringLiteral("mnuSuonoOn"))->setChecked(common::SuonoAttivo);
    voce(QStringLiteral("mnuSuonoOff"))->setChecked(!common::SuonoAttivo);
}

// Runs on every activation and resets the panel to its empty state before the line state is shown.
void Form3::onActivate() {
    m_pictFoto->clear();
    if (platform::Forms::isLoaded(QStringLiteral("FrmFoto")))
        platform::Forms::unload(QStringLiteral("FrmFoto"));
    m_txtNote->clear();
    for (QLabel* e : m_etichette)
        e->clear();
    for (QWidget* luce : m_luci)
        colora(luce, Qt::red);
    // Shape6 and Shape8 are hidden at each activation, after the loop above has coloured them.
    m_luci.at(6)->hide();
    m_luci.at(7)->hide();
    // Disables the main window's commands; esci enables them again.
    if (auto* principale = common::principale())
        principale->abilitaComandi(false);
    MostraStatoLinea(impianto());
}

// The indicator's colour is the Base role of Text1's palette. coloraLinea writes to that same
// role, so other code can both read and set the line state.
QColor Form3::coloreLinea() const {
    return m_text1->palette().color(QPalette::Base);
}

void Form3::coloraLinea(bool verde) {
    QPalette p = m_text1->palette();
    // Pure green (0x00FF00) or pure red (0xFF0000), never any other shade.
    p.setColor(QPalette::Base, verde ? QColor(0x00FF00) : QColor(0xFF0000));
    m_text1->setPalette(p);
}

void Form3::esci() {
    auto* principale = common::principale();
    auto* finestra = platform::Forms::find(QLatin1String(common::kFinestraPrincipale));
    // Does nothing unless both the main window object and its form are found.
    if (!principale || !finestra)
        return;
    // The main window is enabled again before it is activated.
    finestra->setEnabled(true);
    principale->togliCornicePulsanti();
    principale->abilitaComandi(true);
    finestra->activate();
}

// Closed by its close box, the console does what "Esci" does and stays loaded, hidden: its line
// indicator and its port serve the rest of the program.
void Form3::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window from being destroyed; hiding it below is what the user
    // sees.
    e->ignore();
    platform::guarded(this, [this] {
        esci();
        hide();
    });
}

bool Form3::eventFilter(QObject* watched, QEvent* event) {
    // The cast relies on the KeyPress check before it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        platform::guarded(this, [this] { sblocco(); });
        // Returning true consumes F1, so the focused control never receives it.
        return true;
    }
    return platform::Form::eventFilter(watched, event);
}

void Form3::sblocco() {
    // When no reader is chosen, nothing is unlocked.
    if (const auto lettore =
            lettoreDaSbloccare(common::ImpostazioniProgramma.NumeroLettori, platform::dialogs()))
        SbloccaLettore(impianto(), *lettore);
}

void Form3::apriFiglia(const QString& finestra) {
    // If the child cannot be loaded, the console stays enabled.
    if (!platform::Forms::load(finestra))
        return;
    // The console is disabled while the child is open and is enabled again by the close hook
    // below.
    setEnabled(false);
    platform::Form* figlia = platform::Forms::show(finestra);
    if (!figlia)
        return;
    // QPointer becomes null if the console is destroyed before the child closes, and the hook then
    // does nothing.
    const QPointer<Form3> console(this);
    common::quandoSiChiude(*figlia, [console] {
        if (!console)
            return;
        console->setEnabled(true);
        console->activateWindow();
        console->setFocus();
    });
}

// Sets a shared flag and reports the result. For example, with BeepAttivo true and voluto false,
// the flag becomes false and the message reads "Beep non attivo."; with voluto true instead,
// nothing changes and the message reads "Beep già attivo.".
void Form3::interruttore(bool& flag, bool voluto, const char* voceOn, const char* voceOff, const char* nome) {
    const QString cosa = QString::fromLatin1(nome);
    const QString non = voluto ? QString() : QStringLiteral("non ");
    if (flag == voluto) {
        platform::msgBox(cosa + QStringLiteral(" già ") + non + QStringLiteral("attivo."),
                         platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    } else {
        flag = voluto;
        platform::msgBox(cosa + QLatin1Char(' ') + non + QStringLiteral("attivo."), platform::Buttons::Ok,
                         platform::Icon::Information, QStringLiteral("Messaggio"));
    }
    // Both marks are set again in either branch, because triggering a checkable action toggles its
    // own mark; this keeps exactly one of the pair checked.
    voce(QString::fromLatin1(voceOn))->setChecked(voluto);
    voce(QString::fromLatin1(voceOff))->setChecked(!voluto);
}

} // namespace readers
