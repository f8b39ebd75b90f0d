/*
 * Holds the card's menu tree and its password-protected entries as constant tables, with no
 * widgets. Each row of kVoci gives, in field order, the name, the parent menu and the caption,
 * then the optional flags for opening entries, visible and enabled. creaMenuScheda builds the bar
 * from the rows in order, and eseguiVoceScheda asks protettaDaPassword before running any entry.
 */
#include "CardMenus.h"

#include <algorithm>

namespace members {

namespace {

// Rows are built in order, and each parent is looked up among the menus already made, so a menu
// must precede every row that names it as padre. A true in the fourth place makes a menu; a
// trailing false, false creates a row hidden and disabled. Names must match, as UTF-8 and accents
// included, the strings eseguiVoceScheda compares and the names commands are installed under.
constexpr VoceMenuScheda kVoci[] = {
    {"abbonamenti", nullptr, "&Abbonamenti"},
    {"mnuAttività", nullptr, "Attività", true},
    {"mnuAttvivtàAttuali", "mnuAttività", "Attuali"},
    {"mnuAttivitàFuture", "mnuAttività", "Future"},
    // Never shown in its menu: "Attuali" and "Future" pop it up where the mouse is.
    {"mnuSottomenù", "mnuAttività", "Sottomenù", true, false},
    {"mnuAttivitàsingolo", "mnuSottomenù", "Solo attività disponibili per socio attuale"},
    {"mnuAttivitàGenerali", "mnuSottomenù", "Tutte le attività"},
    {"mnuStatoRisorse", "mnuSottomenù", "Stato Risorse"},
    {"mnuCreaAttività", "mnuAttività", "CreaAttività"},
    {"mnuCreaGuppoRisorse", "mnuAttività", "Crea Gruppo Risorse"},
    {"mnuModGruppoRisorse", "mnuAttività", "Modifica Gruppo Risorse", false, false},
    {"mnuDisabilitanonfreq", nullptr, "Disabilita non frequentanti"},
    {"MnuNumAbbonamenti", nullptr, "&Numero Frequentatori", false, false},
    {"mnuPagaIscrizione", nullptr, "&Iscrizione"},
    {"incassi", nullptr, "&Quote", true},
    {"versamenti", "incassi", "Versamenti ", false, false},
    {"v_incassi", "incassi", "Visione Versamenti"},
    {"prepagato", "incassi", "Carica prepagato"},
    {"visioneprepagato", "incassi", "Visione prepagato"},
    {"mnuStampaRicevute", "incassi", "Stampa Intervallo Ricevute", true},
    {"mnuStampaRicevuteData", "mnuStampaRicevute", "Per data"},
    {"mnuStampaRicevuteNumero", "mnuStampaRicevute", "Per Numero"},
    {"mnuStampaRicevuteDifferite", "incassi", "Stampa Ricevute Differite"},
    {"mnuImpostaStampeRicevute", "incassi", "Impostazione Modulo Ricevute"},
    {"mnuPrintReceipt", "incassi", "Stampa Ricevuta in Bianco", false, false, false},
    {"stampa", nullptr, "&Report", true},
    {"r_mensile", "stampa", "report mensile", true},
    {"clienti_mensile", "r_mensile", "dettaglio clienti"},
    {"abbon_mensile", "r_mensile", "abbonamenti"},
    {"rata_mensile", "r_mensile", "per tipologia di rate"},
    {"r_annuale", "stampa", "report annuale", true},
    {"anno_clienti", "r_annuale", "dettaglio clienti "},
    {"tipologia_anno", "r_annuale", "abbonamenti"},
    {"rate_annuali", "r_annuale", "per tipologia di rate"},
    {"r_periodo", "stampa", "report periodo", true},
    {"clienti_periodo", "r_periodo", "dettaglio clienti"},
    {"abbon_periodo", "r_periodo", "abbonamenti"},
    {"rata_periodo", "r_periodo", "per tipologia di rate"},
    {"r_periodo_pre", "stampa", "report periodo (anno pre)", true},
    {"periodo_pre_clienti", "r_periodo_pre", "dettaglio clienti"},
    {"periodo_pre_abbonamenti", "r_periodo_pre", "abbonamenti"},
    {"periodo_pre_rate", "r_periodo_pre", "per tipologia di rate"},
    {"grafico", nullptr, "&Grafico"},
    {"programmazionecarte", nullptr, "&Programmazione Carte", true},
    {"carta_chip", "programmazionecarte", "Carta chip", true},
    {"chiplettura", "carta_chip", "Lettura", false, false},
    {"chipscrittura", "carta_chip", "Scrittura"},
    {"chipreset", "carta_chip", "Reset"},
    {"Cartamagnetica", "programmazionecarte", "Carta magnetica", true, false},
    {"strisciata", "Cartamagnetica", "Strisciata", true},
    {"Letturamagnetica", "strisciata", "Lettura"},
    {"scritturamagnetica", "strisciata", "Scrittura"},
    {"resetmagnetica", "strisciata", "Reset"},
    {"imbocco", "Cartamagnetica", "Imbocco", true},
    {"Letturamagnetica_imbocco", "imbocco", "Lettura"},
    {"scritturamagnetica_imbocco", "imbocco", "Scrittura"},
    {"espulsionemagnetica_imbocco", "imbocco", "Espulsione"},
    {"resetmagnetica_imbocco", "imbocco", "Reset"},
    {"rtnpassword", nullptr, "Pass&word"},
    {"mnuFoglioCassa", nullptr, "&Foglio Cassa"},
    {"mnulibrosoci", nullptr, "&Libro Soci"},
    {"mnucontattisoci", nullptr, "Contatti Soci"},
    // Shown or hidden by the setting "Inattivi" at every activation of the card.
    {"mnusocinonattivi", nullptr, "Soci &inattivi"},
};

// Fourteen names: the twelve leaf entries of the four report menus, plus grafico and
// mnuFoglioCassa. The report menus themselves are absent, so opening one asks nothing; only
// choosing a leaf does.
constexpr const char* kProtette[] = {
    "clienti_mensile",
    "abbon_mensile",
    "rata_mensile",
    "anno_clienti",
    "tipologia_anno",
    "rate_annuali",
    "clienti_periodo",
    "abbon_periodo",
    "rata_periodo",
    "periodo_pre_clienti",
    "periodo_pre_abbonamenti",
    "periodo_pre_rate",
    "grafico",
    "mnuFoglioCassa",
};

} // namespace

// The span views the static array, so it stays valid for the whole program and keeps table order.
std::span<const VoceMenuScheda> vociMenuScheda() {
    return kVoci;
}

// Same static lifetime as the entries; the names are UTF-8 C strings.
std::span<const char* const> vociProtette() {
    return kProtette;
}

// An exact, case-sensitive comparison against each name, converted from UTF-8 on every call:
// "grafico" is protected, "Grafico" is not.
bool protettaDaPassword(const QString& voce) {
    return std::any_of(std::begin(kProtette), std::end(kProtette),
                       [&voce](const char* nome) { return voce == QString::fromUtf8(nome); });
}

} // namespace members
