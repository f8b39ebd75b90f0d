#pragma once
// The weekly board's drawing: the two layouts of the grid (the shift grid of one activity, two lanes
// per day; the resource grid of one group, C columns per day), the shifts drawn by colour, the marks
// of the member's enrolments. Each procedure colours the grid and writes the same cells of its board
// (TabelloneTurni, TabelloneRisorse), so the boards always hold what the grid shows and a click finds
// its shift there. The grid is reached through Griglia, which the window implements on its cell grid
// and the tests and benchmarks in memory.
#include "ModAttivita.h"

#include <QString>
#include <array>
#include <map>
#include <vector>

namespace activities {

// Colours as stored: the lowest byte red, then green, then blue.
inline constexpr qint32 kNessunColore = -1;
inline constexpr qint32 kRosso = 0x0000FF;
inline constexpr qint32 kVerde = 0x00FF00;
inline constexpr qint32 kBlu = 0xFF0000;
inline constexpr qint32 kBianco = 0xFFFFFF;
inline constexpr qint32 kGiallo = 0x00FFFF;
// The backgrounds of alternate half hours.
inline constexpr std::array<qint32, 2> kColoriFasce{0xC8C8C8, 0xD0D0D0};
// 168 five-minute rows from 8.00 to 22.00 under the header row.
inline constexpr int kRigheGriglia = 169;
inline constexpr int kColonneGrigliaTurni = 15;

class Griglia {
public:
    virtual ~Griglia() = default;
    // A clear grid of that size: no text, colour or merged cells.
    virtual void dimensiona(int righe, int colonne) = 0;
    virtual int righe() const = 0;
    virtual int colonne() const = 0;
    // Texts and colours of every cell cleared; the size and the merged cells stay.
    virtual void pulisci() = 0;
    virtual void scriviTesto(int riga, int colonna, const QString& testo) = 0;
    virtual QString testo(int riga, int colonna) const = 0;
    // The cells from (riga, colonna) show as one, with the first cell's text.
    virtual void unisci(int riga, int colonna, int righe, int colonne) = 0;
    virtual void coloraSfondo(int riga, int colonna, qint32 colore) = 0;
    virtual qint32 sfondo(int riga, int colonna) const = 0; // kNessunColore when none
};

// A grid in memory.
class GrigliaMemoria : public Griglia {
public:
    struct Unione {
        int riga, colonna, righe, colonne;
    };
    void dimensiona(int righe, int colonne) override;
    int righe() const override { return m_righe; }
    int colonne() const override { return m_colonne; }
    void pulisci() override;
    void scriviTesto(int riga, int colonna, const QString& testo) override;
    QString testo(int riga, int colonna) const override;
    void unisci(int riga, int colonna, int righe, int colonne) override;
    void coloraSfondo(int riga, int colonna, qint32 colore) override;
    qint32 sfondo(int riga, int colonna) const override;
    const std::vector<Unione>& unioni() const { return m_unioni; }

private:
    std::optional<size_t> indice(int riga, int colonna) const;
    int m_righe = 0;
    int m_colonne = 0;
    std::vector<QString> m_testi;
    std::vector<qint32> m_colori;
    std::vector<Unione> m_unioni;
};

// The member's enrolment row in one activity of the planning shown: the shifts text ("-07-12-") and,
// in the future planning, whether it is confirmed.
struct IscrizioneSocio {
    QString Turni;
    bool Conferma = false;
};
using IscrizioniSocio = std::map<int, IscrizioneSocio>; // by activity, the first row of each

// The band background of grid row r (rows 1 to 168).
qint32 coloreFascia(int riga);
// The body colour of a shift: blue on the shift grid, the activity's palette colour on the resource grid.
qint32 coloreCorpo(const Pianificazione& p, bool vistaRisorse, int attivita);

void PulisciTabelloneTurni(Pianificazione& p, Griglia& g);
void PulisciTabelloneRisorse(Pianificazione& p, Griglia& g);
// The two layouts, from a clear grid and a clear board; the resource layout re-creates
// TabelloneRisorse for C columns per day.
void ImpostaTabelloneTurni(Pianificazione& p, Griglia& g);
void ImpostaTabelloneRisorse(Pianificazione& p, Griglia& g, int colonnePerGiorno);

// Shift (a, t) in the first lane of its day, or in the second when the first is taken over its time
// (an earlier shift widened over the second lane is then narrowed back).
void Presentaturno(Pianificazione& p, Griglia& g, int attivita, int turno);
// Widens shift (a, t) over its day's second lane when that lane is free over its whole time.
void CompletaPresentaTurno(Pianificazione& p, Griglia& g, int attivita, int turno);
// Row w of shift (a, t) (w = 1 its first row) in colour k when f is set, else back to the shift's body
// colour, in every cell of its day whose board value is the shift's.
void Marcaturno(Pianificazione& p, Griglia& g, bool vistaRisorse, int attivita, int turno, bool f, int w,
                qint32 k);
// Is shift t in the enrolment's shifts text? The shift grid looks for "tt-", the resource grid for "-tt-".
bool iscrittoAlTurno(const QString& turni, int turno);
bool iscrittoAlTurnoRisorse(const QString& turni, int turno);

// The activity view of a on the laid-out shift grid: every shift placed, the member's marks, then every shift
// widened where it can.
void PresentaTurniAttività(Pianificazione& p, Griglia& g, int attivita, const IscrizioniSocio& iscrizioni,
                           bool futura);
// The shifts of group `gruppo` among `righe` (the stored rows, by activity, day, start) on the resource
// grid, each on the first free block of its day, the member's shifts marked white on their second row.
// False when a shift finds no block: the drawing ends there with the shifts drawn so far.
bool PresentaStatoRisorse(Pianificazione& p, Griglia& g, int gruppo, int colonnePerGiorno,
                          const std::vector<RigaTurno>& righe, const IscrizioniSocio& iscrizioni);
// The stop of PresentaStatoRisorse.
QString messaggioSuperataDisponibilità();

} // namespace activities
