// What the widgets of a published page send and what their values reach.
// As in the program, a widget pushes nothing: its value reaches only the
// formulas that read it (WIDGET in a pipeline's step), which the server
// evaluates for the browser session that set it. A check list, a date range
// or a search box gives no value, so it narrows nothing; the value a
// session set there is kept only so that its page shows it again.
#pragma once

#include "data/looks/WidgetReach.h"
#include "dataserver/store/DataStore.h"
#include "dataserver/publish/WebEvaluation.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace DataServer {

struct DashboardDocument;
struct DocumentPane;

// The whole single column a widget is bound to (such as Orders!C:C): its
// sheet and 0-based column. False for no binding, a range or several columns.
bool BoundColumn(const std::string& text, std::string& sheet, int64_t& column);

// A check list's value as the page sends it: "+" and the checked items or
// "-" and the unchecked ones (the shorter), each item ended by a new line.
// False for any other text.
bool CheckListItems(const std::string& value, std::set<std::string>& items, bool& unchecked);

// Whether a value the page sent for a widget of the type reads as one; why
// not when it does not.
bool WidgetValueReads(const std::string& widgetType, const std::string& value, std::string& why);

// What reads the widgets in the document: its pipelines (whose steps call
// WIDGET, and the sheets their rows come from) and the formula cells of its
// recalculation graph.
WidgetReaders DocumentWidgetReaders(const DashboardDocument& document);
// The panes to draw again when the widget is moved, in pane order: for a
// widget that gives formulas a value, the panes that read what the move
// writes (WhatTheMoveWrites): the charts and worksheet areas over it, the
// tables of the pipelines it runs and the cards whose formula reads one of
// their sheets; none for any other widget, and none that reads nothing the
// widget reaches.
std::vector<size_t> PanesTheWidgetMoves(const DashboardDocument& document, const DocumentPane& widget);
// The same panes worked out afresh for any widget that gives a value (a
// document read keeps them in widgetMoves).
std::vector<size_t> MovedByWidgets(const DashboardDocument& document);

// The values the document's formulas may read: those of the widgets that
// give one (see WidgetGivesValue).
WidgetValues FormulaValues(const DashboardDocument& document, const WidgetValues& values);

// One end of a date range as a browser's date (yyyy-mm-dd) or date-and-time
// (yyyy-mm-ddThh:mm) field holds it: a date text, or the date a formula
// gives through the installed evaluator (DocumentEvaluator::EvaluateDate);
// without one only =TODAY() and =NOW(), as the day or moment now is. ""
// for anything else.
std::string DateFieldText(const std::string& cell, bool withTime);
// The same end as the program's date range shows it in its field
// ("m/d/yyyy", with "h:mm AMPM" after it for a date and time); "" where
// DateFieldText gives "".
std::string DateShownText(const std::string& cell, bool withTime);
// The texts a date range of that type shows for a value the page sent (its
// two fields' values, "from,to").
std::vector<std::string> DateRangeTexts(const std::string& widgetType, const std::string& value);

} // namespace DataServer
