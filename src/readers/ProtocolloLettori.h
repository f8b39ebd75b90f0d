#pragma once
// The reader bus's frames, on bytes: a command's payload may carry bytes above 127 (the "P"
// parameters are 0x80 to 0x89), which go on the line as they stand.
#include "common/Settings.h"

#include <QByteArray>
#include <QString>

namespace readers {

inline constexpr char kSOH = 0x01;
inline constexpr char kENQ = 0x05;

// The value without surrounding blanks, right-aligned with zeros and cut to its last `cifre`
// characters: how every number travels in a payload.
QByteArray allineato(const QString& valore, int cifre);

// Address as 2 digits and application code as 6, each right-aligned with zeros and cut to its last
// characters, blanks around the values removed.
QByteArray PrefissoLettore(const QString& indirizzo, const QString& applicazione);
QByteArray PrefissoLettore(const common::Lettore& lettore);

// 5 XORed with every byte before the first ENQ.
int valoreControllo(const QByteArray& byte);

// The check byte: a request's value 1 goes as 2 and 5 as 6; an answer's 2 goes as 3 and 5 as 6,
// and its 1 travels unchanged. So neither side ever sends ENQ (or a request SOH) as its check.
char CarattereControllo(const QByteArray& trama, bool risposta);

// SOH, the payload, ENQ and the request's check byte.
QByteArray TramaLettore(const QByteArray& payload);

// The collection stops once the byte before the last is ENQ, or at a lone ENQ.
bool rispostaCompleta(const QByteArray& raccolta);

// What the exchange hands back of what it collected: the answer when its check holds (ENQ and the
// answer's check byte; or a bare final ENQ over a value of 0), else the empty text.
QByteArray rispostaAccettata(const QByteArray& raccolta);

// The status letter of an answer (its fourth byte), 0 when it has none.
char statoRisposta(const QByteArray& risposta);

} // namespace readers
