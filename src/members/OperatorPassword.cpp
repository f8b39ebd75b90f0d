#include "OperatorPassword.h"

#include "common/PasswordHash.h"
#include "common/ProcessState.h"
#include "common/Settings.h"

namespace members {

namespace {

const QString kNessuna = QString::fromLatin1(kNessunaPassword);

bool scriviNome(const QString& valore) {
    return common::writeOperatorPasswordSetting(valore);
}

} // namespace

QString formaMemorizzata(const QString& testo) {
    return (kNessuna + testo.trimmed()).right(8);
}

bool passwordGiusta(const QString& testo) {
    common::Impostazioni& s = common::ImpostazioniProgramma;
    const QString forma = formaMemorizzata(testo);
    if (!common::passwordMatches(forma, s.PasswordOperatore))
        return false;
    // A password an older settings file keeps in clear is hashed at its first right answer. When the
    // file cannot be written it stays as it was, in the file and in the record.
    if (s.PasswordImpostata && s.PasswordOperatore != kNessuna &&
        !common::isPasswordHash(s.PasswordOperatore)) {
        const QString valore = common::hashPassword(forma, common::passwordHashIterations());
        if (scriviNome(valore))
            s.PasswordOperatore = valore;
    }
    return true;
}

EsitoPassword impostaPassword(const QString& nuova, const QString& seconda) {
    common::Impostazioni& s = common::ImpostazioniProgramma;
    if (nuova.isEmpty())
        return EsitoPassword::NessunaPassword;
    if (s.PasswordImpostata) {
        if (!passwordGiusta(seconda))
            return EsitoPassword::PasswordSbagliata;
    } else if (nuova != seconda) {
        return EsitoPassword::RipetizioneDiversa;
    }
    // Blanks or stars alone would be kept as "no password" while the window said it was set.
    const QString forma = formaMemorizzata(nuova);
    if (forma == kNessuna)
        return EsitoPassword::NessunaPassword;

    const QString valore = common::hashPassword(forma, common::passwordHashIterations());
    if (!scriviNome(valore))
        return EsitoPassword::ScritturaFallita;
    s.PasswordImpostata = true;
    s.PasswordOperatore = valore;
    return EsitoPassword::Fatto;
}

EsitoPassword eliminaPassword(const QString& vecchia) {
    common::Impostazioni& s = common::ImpostazioniProgramma;
    if (!s.PasswordImpostata)
        return EsitoPassword::Ignorato;
    if (vecchia.isEmpty())
        return EsitoPassword::NessunaPassword;
    if (!passwordGiusta(vecchia))
        return EsitoPassword::PasswordSbagliata;
    if (!scriviNome(kNessuna))
        return EsitoPassword::ScritturaFallita;
    s.PasswordImpostata = false;
    s.PasswordOperatore = kNessuna;
    return EsitoPassword::Fatto;
}

bool rispostaPrompt(const QString& testo) {
    common::PasswordAccettata = passwordGiusta(testo);
    return common::PasswordAccettata;
}

void cancelloPassword(const MostraPrompt& mostraPrompt, std::function<void()> comando) {
    if (!common::ImpostazioniProgramma.PasswordImpostata) {
        comando();
        return;
    }
    // An earlier acceptance must never let this command through: only this prompt's "Ok" counts.
    common::PasswordAccettata = false;
    mostraPrompt([comando = std::move(comando)] {
        if (common::PasswordAccettata)
            comando();
    });
}

} // namespace members
