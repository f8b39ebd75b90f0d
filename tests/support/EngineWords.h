#pragma once
// What the operator reads where the engine refused, in the program's words, as a message goes on
// after a colon: after the start (the operation done again once what is said is seen to), and at the
// start (the program started again). Never the engine's own words, which go to the log.
#include <QString>

namespace words {

// After the start.
inline const QString kRefusedData =
    QStringLiteral("per le regole del database, un valore è già presente, manca, non è ammesso o rimanda a "
                   "dati che non ci sono; vanno controllati i dati, poi ripetere l'operazione");
inline const QString kDiskFull =
    QStringLiteral("lo spazio sul disco è esaurito; va liberato spazio, poi ripetere l'operazione");
inline const QString kNoSuchTable =
    QStringLiteral("il database non ha una tabella o un campo che il programma usa, o non ne accetta la "
                   "richiesta, forse perché è di un'altra versione del programma; va controllato che sia il "
                   "database di questa versione del programma");
inline const QString kCannotOpen = QStringLiteral(
    "non si è potuto aprire il file del database, o scrivere nella sua cartella; va controllato "
    "che l'utente di questa postazione possa leggere e scrivere il file e la sua cartella "
    "condivisa, poi ripetere l'operazione");
inline const QString kReadOnly =
    QStringLiteral("il database si può solo leggere, e il programma vi deve scrivere; va controllato che il "
                   "file e la sua cartella non siano in sola lettura, e che l'utente di questa postazione "
                   "possa scrivervi, poi ripetere l'operazione");
inline const QString kUnreadableDisk =
    QStringLiteral("il disco del database non si è potuto leggere o scrivere; vanno controllati il disco, o "
                   "la cartella condivisa in rete e il collegamento alla rete, poi ripetere l'operazione");
inline const QString kDamaged =
    QStringLiteral("il file è danneggiato, o non è un database; va sostituito con "
                   "l'ultima copia buona del database, a programma chiuso");
// A read-only look meeting the journal a write cut short left beside the register (%1), which a start
// plays back; and a register (%1) replaced on the disk while the program had it open.
inline const QString kJournalLeft =
    QStringLiteral("accanto al database è rimasto il giornale %1-journal di una scrittura interrotta, che va "
                   "applicato prima di leggerlo e che l'avvio del programma applica; chiudere il programma e "
                   "avviarlo di nuovo, poi ripetere l'operazione");
inline const QString kReplaced =
    QStringLiteral("il file del database %1 è stato sostituito con un altro (ad esempio una copia rimessa al "
                   "suo posto) mentre il programma lo aveva aperto; chiudere il programma e avviarlo di "
                   "nuovo, poi ripetere l'operazione");
inline const QString kBusy =
    QStringLiteral("il database è occupato da un'altra postazione, o da un altro programma, che vi sta "
                   "eseguendo un'operazione lunga (come la cancellazione dello storico dei passaggi). "
                   "Attendere che sia finita, poi ripetere l'operazione.");

// At the start.
inline const QString kCannotOpenAtStart = QStringLiteral(
    "non si è potuto aprire il file del database, o scrivere nella sua cartella: va controllato "
    "che l'utente di questa postazione possa leggere e scrivere il file e la sua cartella "
    "condivisa; poi avviare di nuovo il programma");
inline const QString kReadOnlyAtStart =
    QStringLiteral("il database si può solo leggere, e il programma vi deve scrivere: va controllato che il "
                   "file e la sua cartella non siano in sola lettura, e che l'utente di questa postazione "
                   "possa scrivervi; poi avviare di nuovo il programma");
inline const QString kUnreadableDiskAtStart =
    QStringLiteral("il disco del database non si è potuto leggere o scrivere: vanno controllati il disco, o "
                   "la cartella condivisa in rete e il collegamento alla rete; poi avviare di nuovo il "
                   "programma");
// The journal beside the register (%1) that the start's read-only look met and could not play back.
inline const QString kJournalLeftAtStart = QStringLiteral(
    "accanto al database è rimasto il giornale %1-journal di una scrittura interrotta, che va "
    "applicato prima di aprirlo e che questa postazione non ha potuto applicare: va avviato il "
    "programma su una postazione che possa scrivere nel database e nella sua cartella, perché "
    "lo applichi; poi avviare di nuovo il programma");
inline const QString kDiskFullAtStart =
    QStringLiteral("lo spazio sul disco è esaurito: va liberato spazio; poi avviare di nuovo il programma");

} // namespace words
