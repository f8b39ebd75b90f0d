#pragma once
// The card's payment reports: the eight commands that open the period dialog (the period reports,
// the previous season's, the chart and the cash sheet) and the six monthly and annual reports. The
// card's password gate runs before each of them.
namespace reports {

// Installs the fourteen commands on the card's report entries.
void installaComandiReportPagamenti();

} // namespace reports
