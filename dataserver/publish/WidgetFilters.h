// The widgets of a published page that filter the rows of the column they
// are bound to: a check list keeps the rows whose item is checked, a date
// range the rows whose date-time falls in it, a search box the rows whose
// text holds what was typed. What a browser session set there narrows every
// table and chart of that sheet in that session alone; the widgets give
// formulas no value, as in the program.
#pragma once

#include "dataserver/store/DataStore.h"
#include "dataserver/publish/WebEvaluation.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

class MiniFrad;

namespace DataServer {

struct DashboardDocument;
struct DocumentPane;

// The most rows of a live sheet read to be narrowed here, for a filter its
// statement cannot narrow (a search of numbers, a check list of reals or
// dates):
// such a filter narrows these, and the page says so when there were more.
inline constexpr int64_t kMaxFilteredRows = 1000000;
// The limit in force: kMaxFilteredRows unless set (a test sets a few rows);
// each note of rows left out is said in the log once under a limit.
int64_t MaxFilteredRows();
void SetMaxFilteredRows(int64_t rows);

// The widget kinds that filter rows: "Checkbox Combo - Auto Filter", "Date
// Range", "Date & Time Range" and "Text - Search Box".
bool WidgetFiltersRows(const std::string& widgetType);

// The whole single column a widget is bound to (such as Orders!C:C): its
// sheet and 0-based column. False for no binding, a range or several columns.
bool BoundColumn(const std::string& text, std::string& sheet, int64_t& column);

struct RowFilter {
    enum Kind { Checked, Dates, Search };
    Kind kind = Search;
    std::string sheet;
    int64_t column = -1;
    std::set<std::string> items;                        // Checked: the items' texts,
    bool unchecked = false;                             // the unchecked ones (else the checked)
    int64_t from = std::numeric_limits<int64_t>::min(); // Dates: [from, to) in ns since 1970
    int64_t to = std::numeric_limits<int64_t>::max();
    std::string text; // Search: what was typed, lower case
};

// A check list's value as the page sends it: "+" and the checked items or
// "-" and the unchecked ones (the shorter), each item ended by a new line.
// False for any other text.
bool CheckListItems(const std::string& value, std::set<std::string>& items, bool& unchecked);

// Whether a value the page sent for a widget of the type reads as one; why
// not when it does not.
bool WidgetValueReads(const std::string& widgetType, const std::string& value, std::string& why);

// The filters the session's values set, in pane order: one per filtering
// widget bound to a whole column that was given a value which narrows
// anything (an empty search, an open date range set none).
std::vector<RowFilter> WidgetRowFilters(const DashboardDocument& document, const WidgetValues& values);

// Whether a filter narrows the sheet.
bool FiltersSheet(const std::vector<RowFilter>& filters, const std::string& sheet);

// The rows of the sheet every filter of it keeps, in their order, into kept.
// False, kept untouched, when no filter narrows the sheet. A filter whose
// column the rows do not have keeps every row.
bool FilterRows(const std::vector<RowFilter>& filters, const std::string& sheet, const MiniFrad& rows, MiniFrad& kept);

// A live sheet's rows as the session's filters narrow them, read through
// the store: its statement read as a subquery whose WHERE holds what the
// filters keep, their values given to the store as parameters (never a
// part of the text), so that the store sends the kept rows alone. A filter
// the WHERE cannot hold exactly narrows the first MaxFilteredRows rows
// read, and note says so ("" when no row was left out) when rows past those
// were left out.
//
// Reads up to wanted rows (-1 all) of the statement's result that every
// filter of the sheet keeps, within the limits. False with the store's
// reason when the statement cannot be read.
bool ReadFilteredRows(Store& store, const std::string& group, const std::string& statement, const std::string& sheet,
                      const std::vector<RowFilter>& filters, QueryLimits limits, int64_t wanted, MiniFrad& rows,
                      std::string& note, std::string& error);

// The WHERE of the statement's subquery (named tarvo_rows) that keeps what
// the filter keeps, over the columns of probe (the statement's result,
// with or without rows); its values appended to parameters. "" when the filter is not
// one a WHERE holds exactly on that column.
std::string FilterCondition(const RowFilter& filter, const MiniFrad& probe, const Store& store,
                            std::vector<std::string>& parameters);

// The panes to draw again when the widget is moved, in pane order: for a
// widget that gives formulas a value every pane the evaluation makes (the
// charts, the worksheet areas, the tables of pipelines and the cards whose
// formula reads a pipeline's sheet), for a filtering one the tables of its
// sheet and the charts.
std::vector<size_t> PanesTheWidgetMoves(const DashboardDocument& document, const DocumentPane& widget);

// The values the document's formulas may read: those of the widgets that
// give one (see WidgetGivesValue).
WidgetValues FormulaValues(const DashboardDocument& document, const WidgetValues& values);

// One end of a date range as a browser's date (yyyy-mm-dd) or date-and-time
// (yyyy-mm-ddThh:mm) field holds it: a date text, or the date a formula
// gives through the installed evaluator (DocumentEvaluator::EvaluateDate);
// without one only =TODAY() and =NOW(), as the day or moment now is. ""
// for anything else.
std::string DateFieldText(const std::string& cell, bool withTime);

} // namespace DataServer
