// The history window open on a day of many passages, as the operator leaves it, its grid scrolled:
// while it waits, another desk writes both databases at once.
#include "HeldLock.h"
#include "StoricoFixture.h"
#include "platform/Forms.h"
#include "readers/FinestreLettori.h"
#include "readers/Form7.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTableView>

namespace {

class Form7Waiting : public StoricoFixture {};

TEST_F(Form7Waiting, ADayOfManyPassagesListedHoldsNoLock) {
    {
        platform::Transaction unità(principale());
        // 600 passages one minute apart from 08:00: i = 599 gives 8 + 599 / 60 = 17 and 599 % 60 =
        // 59, so the last one is 17:59.
        for (int i = 0; i < 600; ++i)
            platform::exec(principale(),
                           QStringLiteral("INSERT INTO Transiti (Data, Ora, NumeroBadge, Cognome, Nome, "
                                          "PosizioneLettore, nota) VALUES ('2024-03-15', ?, '0012', 'Rossi', "
                                          "'Nome', 'Sala', ' ')"),
                           {QStringLiteral("%1:%2")
                                .arg(8 + i / 60, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'))});
        // Committed before the window opens, so the writes are finished and their transaction is
        // closed before any lock check.
        unità.commit();
    }
    readers::apriStorico();
    auto* f = platform::Forms::find<readers::Form7>(QString::fromLatin1(readers::Form7::kName));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->control<QLabel>(QStringLiteral("Label3"))->text(), QStringLiteral("Record trovati : 600"));
    QCoreApplication::processEvents(); // the grid painted
    EXPECT_TRUE(databasesWritableAtOnce()) << "as it opens";

    QTableView* griglia = f->griglia();
    EXPECT_EQ(griglia->model()->rowCount(), 600);
    // Row 450 lies far below the first screen, so the view has to fetch and paint rows beyond
    // those shown at opening before the second check.
    griglia->scrollTo(griglia->model()->index(450, 0));
    QCoreApplication::processEvents();
    // Row 450 was inserted with 8 + 450 / 60 = 15 and 450 % 60 = 30, hence 15:30 in the time
    // column.
    EXPECT_EQ(griglia->model()->index(450, 4).data().toString(), QStringLiteral("15:30"));
    EXPECT_TRUE(databasesWritableAtOnce()) << "scrolled";
}

} // namespace
