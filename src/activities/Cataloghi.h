#pragma once
// The rules of the resource-group and activity catalogues: names compared as the operator reads
// them, the lowest free number, and the checks and write of a new group or activity. The windows
// only ask, show and apply.
#include "ModAttivita.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace activities {

// A name as names are compared: blanks trimmed, accents dropped, capitals ("attività" is "ATTIVITA").
QString chiaveNome(const QString& nome);
// The number a box's text begins with (leading blanks skipped); an empty or non-numeric text is 0.
// Values beyond any useful size stay large rather than wrapping.
qint64 valoreIniziale(const QString& testo);

// The lowest number from 1 to the limit whose name entry is empty; 0 when all are taken.
qint16 NumeroNuovoGruppo(const Pianificazione& p);
qint16 NumeroNuovaAttività(const Pianificazione& p);

// Loads every group's name into NomiGruppiRisorse at its number (the catalogue's opening); rows
// whose number is outside 1-10 are left out and listed.
QStringList caricaNomiGruppi(Pianificazione& p, const QSqlDatabase& db);
// The same for the activities' names into NomiAttività (numbers 1-20).
QStringList caricaNomiAttività(Pianificazione& p, const QSqlDatabase& db);

inline const QString kMaxGruppiApertura =
    QStringLiteral("Raggiunto numero massimo gruppi risorse. Impossibile crearne uno nuovo");
inline const QString kMaxGruppi =
    QStringLiteral("Raggiunto numero massimo gruppi risorse. Impossibile creare ulteriori gruppi");
inline const QString kMaxAttivitàApertura =
    QStringLiteral("Raggiunto numero massimo attività. Impossibile crearne una nuova");
inline const QString kMaxAttività =
    QStringLiteral("Raggiunto numero massimo attività. Impossibile creare ulteriori attività");
inline const QString kNessunGruppo =
    QStringLiteral("Non Sono state definite risorse. Impossibile creare attività");

// What a save did: the messages to show in order, and the number given when something was created.
struct EsitoCatalogo {
    qint16 numero = 0; // 0: nothing created
    QStringList messaggi;
    bool limiteRaggiunto = false; // no number is free any more
};

// Checks and creates a group from the three boxes' texts, in one transaction; the name goes into
// NomiGruppiRisorse only once the row is stored.
EsitoCatalogo salvaGruppoRisorse(Pianificazione& p, const QSqlDatabase& db, const QString& nome,
                                 const QString& risorse, const QString& posti);

struct NuovaAttività {
    QString nome;
    QString codice;
    int colore = 1;
    qint16 gruppo = 0;
    QString nomeGruppo;
};
EsitoCatalogo salvaAttività(Pianificazione& p, const QSqlDatabase& db, const NuovaAttività& nuova);

} // namespace activities
