// The enrolment fee's recording rules: the same-end search and the one-transaction recording.
#include "PaymentsFixture.h"
#include "Rows.h"

#include "payments/QuotaIscrizione.h"
#include "platform/Database.h"

// Each test starts with one member, visible number 12, whose enrolment ends 2024-12-31. The
// member's row key is kept in `socio`.
class IscrizioniTest : public PaymentsFixture {
protected:
    void SetUp() override {
        PaymentsFixture::SetUp();
        socio = testsupport::insertRow(
            db(), QStringLiteral("Anagrafica"),
            {{"CodiceVisivo", 12}, {"Cognome", "Rossi"}, {"DataFineIscrizione", "2024-12-31"}});
    }
    // Builds a 2025 enrolment payment on top of `addReceiptPayment`'s defaults. `columns` override
    // once more, so a test can change a single field to produce a row that must not match.
    qint64 enrolment(const QVariantMap& columns = {}) const {
        QVariantMap row = {{"tipo_rata", "iscrizione"},
                           {"rata", "iscrizione"},
                           {"tipo_abbonamento", "Iscrizione"},
                           {"inizioperiodo", "2025-01-01"},
                           {"fineperiodo", "2025-12-31"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            row.insert(it.key(), it.value());
        return addReceiptPayment(row);
    }
    // The `where` argument is pasted into the SQL text as it stands. The default "1" counts every
    // row.
    qint64 rows(const QString& where = QStringLiteral("1")) const {
        return value(QStringLiteral("SELECT count(*) FROM Pagamenti_1 WHERE ") + where).toLongLong();
    }
    QString memberEnd() const {
        return value(QStringLiteral("SELECT DataFineIscrizione FROM Anagrafica WHERE Codice = ?"), {socio})
            .toString();
    }
    qint64 socio = 0;
    // The period end that the search looks for and that recording writes to the member.
    const QDate fine{2025, 12, 31};
};

TEST_F(IscrizioniTest, TheSameEndIsFoundOnlyAmongTheMembersLiveEnrolments) {
    // Only this row is expected to match. Its "Iscrizione" differs in case from the others, so
    // matching ignores case. The rows added after it are excluded for four separate reasons: one
    // is annulled, one has another end, one belongs to member 13, and one is a monthly fee with
    // the same end.
    const qint64 live = enrolment({{"tipo_rata", "Iscrizione"}});
    enrolment({{"Ricevutaannullata", 1}});
    enrolment({{"fineperiodo", "2026-12-31"}});
    enrolment({{"Codice", 13}});
    addReceiptPayment({{"fineperiodo", "2025-12-31"}}); // a monthly fee
    EXPECT_EQ(payments::iscrizioniUguali(db(), 12, fine), QList<qint64>{live});
}

TEST_F(IscrizioniTest, ReplacedRowsAreAnnulledWhenNumberedAndDeletedOtherwise) {
    const qint64 numbered = enrolment({{"numeroricevuta", "7/2025"}});
    const qint64 unnumbered = enrolment();
    qint64 marked = -1;
    // Both older rows are handed over as rows to replace. The callback receives the new row's key,
    // and the test expects it to match the returned id.
    const qint64 id = payments::registraIscrizione(
        db(), {{"Codice", 12}, {"tipo_rata", "iscrizione"}, {"fineperiodo", "2025-12-31"}},
        {numbered, unnumbered}, socio, fine, [&](qint64 k) { marked = k; });
    EXPECT_EQ(marked, id);
    // The row that carries a receipt number is kept and marked annulled, the unnumbered row is
    // gone, the new row is live, and the member's end has moved to the new date.
    EXPECT_EQ(rows(QStringLiteral("Id = %1 AND Ricevutaannullata = 1").arg(numbered)), 1);
    EXPECT_EQ(rows(QStringLiteral("Id = %1").arg(unnumbered)), 0);
    EXPECT_EQ(rows(QStringLiteral("Id = %1 AND Ricevutaannullata = 0").arg(id)), 1);
    EXPECT_EQ(memberEnd(), QStringLiteral("2025-12-31"));
}

TEST_F(IscrizioniTest, AFailureInsideChangesNothing) {
    const qint64 numbered = enrolment({{"numeroricevuta", "7/2025"}});
    const qint64 unnumbered = enrolment();
    EXPECT_THROW(payments::registraIscrizione(db(), {{"Codice", 12}}, {numbered, unnumbered}, socio, fine,
                                              [](qint64) {
                                                  throw platform::DatabaseError(
                                                      platform::dberr::StatementFailed,
                                                      QStringLiteral("guasto"));
                                              }),
                 platform::DatabaseError);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(rows(QStringLiteral("Ricevutaannullata = 1")), 0);
    EXPECT_EQ(memberEnd(), QStringLiteral("2024-12-31"));
}
