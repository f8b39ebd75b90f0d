#pragma once
// What the start does to the receipt settings row: the header lines from IntestazioneRicevute.txt
// and the check of the receipt numbering against the settings file. Plain functions, no window.
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>

namespace app {

inline constexpr const char* kReceiptHeaderFileName = "IntestazioneRicevute.txt";
inline constexpr int kReceiptHeaderWidth = 50;

// The four header lines: each line of the file cut to 50 characters, " " for a line the file does
// not have; " " in all four when there is no file; empty texts when the file is there but cannot
// be read.
std::array<QString, 4> receiptHeaderLines(const QString& filePath);

// The question that asks to bring the stored numbering in line with the settings, or nullopt when
// they agree. N is the first number from the settings, S the stored first number (nullopt when the
// row could not be read), U the stored last receipt "n/yyyy".
std::optional<QString> numberingQuestion(int N, std::optional<int> S, const QString& U, int currentYear);

// The last receipt stored on Yes: N - 1 in the current year, so the next receipt is numbered N.
QString restartedLastReceipt(int N, int currentYear);

// The receipt row of a database made at this start, by field name: the first number N of the
// settings, so the numbering check has nothing to ask, the last receipt N - 1 of the current year,
// so the first receipt is N/<year>, and a layout that puts every item on a plain A4 sheet without
// two of them overlapping (millimetres, margins 0, one copy, all in the sheet's top half), to be
// lined up with the club's forms and printer in the layout dialog.
QVariantMap newDatabaseReceiptRow(int N, int currentYear);

} // namespace app
